stand-in program DPOMSM.COM
