#!/usr/bin/env bash
# convert-all.cmd as the ZIP ships it, run by Wine's cmd beside tarvik.exe in
# three folders of maps named in every letter case (.mp, .MP, .Mp), with a
# blank, a Polish name, one that starts with -c, names with the characters
# that cmd expands or parses (%PATH%, !x!, &, ^, parentheses), a name that
# starts with a dot, a symbolic link to a map, a link to nothing and a
# directory named x.mp:
#   fresh   no converted map at all, as on a first run: every map converts;
#   older   older outputs of some maps and converted maps in every letter
#           case (.vorn.mp, .VORN.MP, .Vorn.Mp): the older outputs are
#           replaced and no converted map is converted again;
#   mixed   as older, given -c 0x6800, and a map whose output cannot be
#           created: it must be named, and the status be 1.
# In the first two no argument is given, so that the map named -c.lead.mp
# comes first on the tool's command line, and the status must be 0. Run
# without a console, so that no key wait holds it up.
# Usage: convert_all_test.sh UNPACKED_ZIP_FOLDER (WINEPREFIX set).
set -euo pipefail
zip_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wine=$(command -v wine64 || command -v wine)
# Wine reads Unix file names in the locale's charset.
export LC_ALL=C.UTF-8
map=$'[POI]\nType=0xF000\n[END]\n'
with_city=$'[POI]\r\nType=0x6800\r\nCity=Y\r\n[END]\r\n'
without=$'[POI]\r\nType=0x6800\r\n[END]\r\n'
names=(roads.mp UPPER.MP Mixed.Mp "with space.mp" łódź.mp -c.lead.mp 'pct%PATH%.mp' 'bang!x!.mp'
  'amp&x.mp' 'caret^x.mp' 'paren (1).mp' .hidden.mp)
# Converted maps, which must be skipped.
converted_names=(OLD.MP.VORN.MP old.Mp.Vorn.Mp old.mp.vorn.mp)
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

for kind in fresh older mixed; do
  dir=$work/$kind
  mkdir "$dir"
  cp "$zip_dir/tarvik.exe" "$zip_dir/convert-all.cmd" "$dir/"
  for name in "${names[@]}"; do printf '%s' "$map" >"$dir/$name"; done
  ln -s roads.mp "$dir/link.mp"
  ln -s nothing.mp "$dir/gone.mp"
  mkdir "$dir/x.mp"
  expected=("${names[@]}" link.mp)
  args=()
  converted=$without
  if [ "$kind" != fresh ]; then
    for name in roads.mp UPPER.MP Mixed.Mp; do printf 'an earlier conversion\r\n' >"$dir/$name.vorn.mp"; done
    for name in "${converted_names[@]}"; do printf '%s' "$map" >"$dir/$name"; done
  fi
  if [ "$kind" = mixed ]; then
    printf '%s' "$map" >"$dir/bad.mp"
    mkdir "$dir/bad.mp.vorn.mp"
    args=(-c 0x6800)
    converted=$with_city
  fi
  # Started from another folder: the script converts the maps of its own.
  set +e
  (cd "$work" && setsid -w "$wine" cmd /c "$kind\\convert-all.cmd" "${args[@]}" </dev/null >"$work/out")
  status=$?
  set -e
  output=$(tr -d '\r' <"$work/out")
  failed=$(grep '^failed: ' <<<"$output" || true)
  if [ "$kind" = mixed ]; then
    [ "$failed" = "failed: bad.mp" ] || fail "$kind: named '$failed', not bad.mp"
  else
    [ -z "$failed" ] || fail "$kind: named '$failed'"
  fi
  for name in "${expected[@]}"; do
    printf '%s' "$converted" | cmp -s - "$dir/$name.vorn.mp" ||
      fail "$kind: $name.vorn.mp is not $name converted${args:+ with ${args[*]}}"
  done
  extra=$(cd "$dir" && ls -d ./*.vorn.mp.vorn.mp ./*.VORN.MP.vorn.mp ./*.Vorn.Mp.vorn.mp \
    x.mp.vorn.mp gone.mp.vorn.mp 2>/dev/null || true)
  [ -z "$extra" ] || fail "$kind: converted what it must skip: $extra"
  done_count=$(grep -c '^DONE!' <<<"$output" || true)
  [ "$done_count" -eq ${#expected[@]} ] || fail "$kind: $done_count maps converted, not ${#expected[@]}"
  echo "$kind folder: $done_count maps converted${failed:+, $failed}"
  if [ "$kind" = mixed ]; then
    [ "$status" -eq 1 ] || fail "$kind: exit status $status, not 1, although bad.mp failed"
  else
    [ "$status" -eq 0 ] || fail "$kind: exit status $status although every map converts"
  fi
done
[ "$failures" -eq 0 ]
