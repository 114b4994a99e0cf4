@echo off
rem Converts every map (*.mp, in any letter case) in the folder of this file
rem with the tarvik.exe beside it, skipping the converted maps (*.vorn.mp, in
rem any letter case), and names each map that fails. Arguments go to
rem tarvik.exe before each map: convert-all -c 0x0c00
rem Ends with exit status 1 when a map failed, 0 otherwise.
rem A map's name only ever stands in a for variable, which cmd does not
rem expand again, so that names with %, !, ^, & or parentheses pass as they
rem are. Whether a name is a converted map's is read from the name alone
rem (:is_converted), so that a folder without any converted map has every
rem map converted. The .\ keeps a name that starts with -c from being read
rem as the switch. Like every for of cmd, it passes over hidden files.
setlocal EnableExtensions DisableDelayedExpansion
set "tool=%~dp0tarvik.exe"
cd /d "%~dp0"
set failed=0
for %%f in (*.mp) do (
  set "converted="
  call :is_converted "%%~nf"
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

rem Sets converted when the name it is given, a map's name without its last
rem extension, ends in .vorn in any letter case. Only that extension is read:
rem call expands % in the name once more, which cannot add or take away the
rem dot and the letters after the name's last dot when they hold no %.
:is_converted
if /i "%~x1"==".vorn" set converted=1
exit /b 0
