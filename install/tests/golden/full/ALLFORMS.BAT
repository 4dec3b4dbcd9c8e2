@echo on
REM plain 7D in C:\ZB%%1 on C:, config C:\ZB on C:
REM has a value : mono
REM has no value : a text screen
REM equal : VGA in any case
REM unequal : a projection, not exactly D3DZBUF
REM unknown  and empty  groups insert nothing
REM fails on 
REM an open group ends the line REM after the open group
REM port LPT3
REM '<' without '>' 7D, a sign 7D, blanks 7D
REM empty comparisons 7D7D
REM drivers C:\ZB%%1\DRIVERS\DPOLOG 7D, C:\ZB%%1\DRIVERS\DGRVGA 7D, C:\ZB%%1\DRIVERS\DGRVGAi C:\ZB%%1\DRIVERS\ABCDEFGH.INI 7D, C:\ZB%%1\DRIVERS\D3DPHONG 7D, C:\ZB%%1\DRIVERS\D3DPHONGp C:\ZB%%1\DRIVERS\PHONG.PRJ, C:\ZB%%1\DRIVERS\DANVGA 7D

REM xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx 7D after column 127 
