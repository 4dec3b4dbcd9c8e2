@echo off
C:
CD C:\ZB\UTILS
INSTALL %1 %2 %3 %4
C:
CD C:\ZB
