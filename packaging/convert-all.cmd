@echo off
rem Converts every map (*.mp) in the folder of this file with the tarvik.exe
rem beside it, skipping the converted maps (*.vorn.mp), and names each map
rem that fails. Arguments go to tarvik.exe before each map: convert-all -c 0x0c00
rem Ends with exit status 1 when a map failed, 0 otherwise.
setlocal EnableExtensions DisableDelayedExpansion
set "tool=%~dp0tarvik.exe"
cd /d "%~dp0"
set failed=0
for %%f in (*.mp) do (
  set "map=%%f"
  call :convert %*
  if errorlevel 1 (
    echo failed: %%f
    set failed=1
  )
)
if %failed%==1 exit /b 1
exit /b 0

rem One map, named by %map%, which only ever stands in quotes here. The .\
rem keeps a name that starts with -c from being read as the switch.
:convert
if /i "%map:~-8%"==".vorn.mp" exit /b 0
"%tool%" %* ".\%map%"
if errorlevel 1 exit /b 1
exit /b 0
