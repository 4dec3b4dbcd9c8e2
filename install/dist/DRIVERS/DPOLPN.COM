stand-in program DPOLPN.COM
