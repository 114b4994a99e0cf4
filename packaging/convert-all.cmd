@echo off
rem Converts every map (*.mp, in any letter case) in the folder of this file
rem with the tarvik.exe beside it, skipping the converted maps (*.vorn.mp, in
rem any letter case), and names each map that fails. Arguments go to
rem tarvik.exe before each map: convert-all -c 0x0c00
rem Ends with exit status 1 when a map failed, 0 otherwise.
rem A map's name only ever stands in a for variable, which cmd does not
rem expand again, so that names with %, !, ^, & or parentheses pass as they
rem are. A map is converted when no name of *.vorn.mp is its own. The .\
rem keeps a name that starts with -c from being read as the switch.
setlocal EnableExtensions DisableDelayedExpansion
set "tool=%~dp0tarvik.exe"
cd /d "%~dp0"
set failed=0
for %%f in (*.mp) do (
  set "converted="
  for %%g in (*.vorn.mp) do if /i "%%g"=="%%f" set converted=1
  if not defined converted (
    "%tool%" %* ".\%%f"
    if errorlevel 1 (
      echo failed: %%f
      set failed=1
    )
  )
)
if %failed%==1 exit /b 1
exit /b 0
