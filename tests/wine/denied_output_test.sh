#!/usr/bin/env bash
# tests/wine/denied_output_test.sh TARVIK_EXE: tarvik.exe under Wine, run by
# a user who may add files to the map's folder but may not write the older
# output there (another user's file, as a Windows ACL that denies writing
# would have it), refuses before converting: "Cannot open output file",
# status 1, the older output as it was and no file of its own. The same run
# over an older output of its own user replaces it. Run by .ci/windows as
# root, which can act as the user nobody; that user gets a Wine prefix of
# its own in the test's folder. Without root, it says so and passes.
set -euo pipefail
exe=$(realpath "$1")
if [ "$(id -u)" != 0 ]; then
  echo "denied_output_test: skipped, acting as another user needs root"
  exit 0
fi
work=$(mktemp -d)
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups
  env HOME="$work/home" WINEPREFIX="$work/home/prefix" WINEDEBUG=-all
  WINEDLLOVERRIDES="mscoree,mshtml=")
trap '"${as_nobody[@]}" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/maps"
cp "$exe" "$work/tarvik.exe"
chmod 755 "$work" "$work/tarvik.exe"
chown -R 65534:65534 "$work/home" "$work/maps"
setsid "${as_nobody[@]}" wineboot -i </dev/null >/dev/null 2>&1
cd "$work/maps"
printf '[POI]\r\nType=0xF001\r\n[END]\r\n' >map.mp
printf 'an older output\r\n' >"$work/older.mp"

# Runs the tool as nobody on map.mp; its status goes to $status, its output
# to run.out.
run_as_nobody() {
  status=0
  setsid "${as_nobody[@]}" wine "$work/tarvik.exe" map.mp </dev/null >run.out 2>&1 || status=$?
}

fail() {
  echo "denied_output_test: $1" >&2
  cat run.out >&2
  exit 1
}

# root's older output, mode 0644: nobody may read it but not write it.
cp "$work/older.mp" map.mp.vorn.mp
chown 0:0 map.mp.vorn.mp
chmod 644 map.mp.vorn.mp
run_as_nobody
[ "$status" = 1 ] || fail "a denied older output: status $status, not 1"
grep -q 'Cannot open output file' run.out || fail "a denied older output: no refusal"
if grep -q 'Processing' run.out; then fail "a denied older output: converted all the same"; fi
cmp -s "$work/older.mp" map.mp.vorn.mp || fail "a denied older output was changed"
files=$(find . -mindepth 1 -printf '%f\n' | sort | tr '\n' ' ')
[ "$files" = "map.mp map.mp.vorn.mp run.out " ] || fail "files left: $files"

# The same older output, nobody's own: replaced with the conversion.
chown 65534:65534 map.mp.vorn.mp
run_as_nobody
[ "$status" = 0 ] || fail "an older output of the user's own: status $status, not 0"
grep -q 'Type=0x6801' map.mp.vorn.mp || fail "an older output of the user's own was not replaced"
echo "denied_output_test: passed"
