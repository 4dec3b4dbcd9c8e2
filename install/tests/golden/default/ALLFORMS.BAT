@echo on
REM plain 7A in C:\ZB on C:, config C:\ZB on C:
REM has a value 
REM has no value : a text screen
REM equal 
REM unequal : a projection, not exactly D3DZBUF
REM unknown  and empty  groups insert nothing
REM fails on 
REM an open group ends the line REM after the open group
MODE COM2:2400,N,8,2,P
REM port COM2
REM '<' without '>' 7A, a sign 7A, blanks 7A
REM empty comparisons 7A7A
REM drivers C:\ZB\DRIVERS\DPOMSM 7A, C:\ZB\DRIVERS\DGRVG1 7A, , , , 

REM xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx 7A after column 127 
