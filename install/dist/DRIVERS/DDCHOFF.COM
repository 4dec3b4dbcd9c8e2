stand-in program DDCHOFF.COM
