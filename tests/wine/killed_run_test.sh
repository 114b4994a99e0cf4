#!/usr/bin/env bash
# tests/wine/killed_run_test.sh TARVIK_EXE: tarvik.exe under Wine writes its
# conversion into a new file beside the output, which takes the output's
# name only when the run succeeds. The map is a pipe that the test fills, so
# that the run waits for it with its new file open:
# - killed then (SIGKILL, which nothing can catch), the run leaves the older
#   output as it was and no file of its own;
# - let go on, it replaces the older output with the whole conversion.
# Run by .ci/windows, with its WINEPREFIX and wineserver.
set -euo pipefail
exe=$(realpath "$1")
work=$(mktemp -d)
# The run is found by the path it was started with.
pattern="$work/tarvik.exe"
trap 'pkill -9 -f "$pattern" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$exe" "$work/tarvik.exe"
cd "$work"
older=$'an older output\r\n'

# Starts a run on the pipe slow.mp, with the map's first line written;
# returns once its new file is there. The writer holds the pipe open on
# descriptor 3 of this shell.
start_run() {
  rm -f slow.mp
  mkfifo slow.mp
  printf '%s' "$older" >slow.mp.vorn.mp
  setsid wine "$work/tarvik.exe" slow.mp </dev/null >run.out 2>&1 &
  exec 3>slow.mp
  printf '[POI]\nType=0xF000\n' >&3
  for _ in $(seq 200); do
    if compgen -G 'slow.mp.vorn.mp.tmp-*' >/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "no new file beside the output" >&2
  exit 1
}

start_run
pkill -9 -f "$pattern"
exec 3>&-
for _ in $(seq 100); do
  if ! compgen -G 'slow.mp.vorn.mp.tmp-*' >/dev/null; then break; fi
  sleep 0.1
done
[ "$(ls)" = $'run.out\nslow.mp\nslow.mp.vorn.mp\ntarvik.exe' ] || {
  echo "a killed run left: $(ls)" >&2
  exit 1
}
printf '%s' "$older" | cmp -s - slow.mp.vorn.mp || {
  echo "a killed run changed the older output" >&2
  exit 1
}
echo "killed with its new file open: the older output kept, nothing else left"

start_run
printf '[END]\n' >&3
exec 3>&-
wait
printf '[POI]\r\nType=0x6800\r\n[END]\r\n' | cmp -s - slow.mp.vorn.mp || {
  echo "the run did not replace the older output: $(cat -A slow.mp.vorn.mp)" >&2
  exit 1
}
[ "$(ls)" = $'run.out\nslow.mp\nslow.mp.vorn.mp\ntarvik.exe' ] || {
  echo "a run left: $(ls)" >&2
  exit 1
}
echo "let go on: the older output replaced by the whole conversion"
