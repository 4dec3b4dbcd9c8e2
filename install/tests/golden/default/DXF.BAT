@echo off
C:
CD C:\ZB\UTILS
DXFXLAT %1 %2 %3 %4
C:
CD C:\ZB
