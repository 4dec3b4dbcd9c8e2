@echo off
C:
CD C:\ZB%%1\UTILS
INSTALL %1 %2 %3 %4
C:
CD C:\ZB%%1
