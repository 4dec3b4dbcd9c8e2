@ECHO OFF
REM EMMINFO.BAT TOOL REPORT: the memory listing of TOOL into the file REPORT
%1 > %2
