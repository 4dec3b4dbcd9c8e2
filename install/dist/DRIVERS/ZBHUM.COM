stand-in program ZBHUM.COM
