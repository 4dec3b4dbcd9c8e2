stand-in program DDCHON.COM
