#!/usr/bin/env bash
# compile_test.sh TARVIK MKGMAP FIXTURE EXAMPLE [REAL_MAPS_DIR]
#
# Compiles maps with mkgmap, a map compiler that reads the Polish format and
# knows only the Quenlyn codes, before and after conversion by TARVIK:
#
# - FIXTURE, a map whose every object has a Belmora code that Tarvik moves,
#   lines and areas among them outside the compiler's ranges: mkgmap must
#   reject it and compile its conversion;
# - EXAMPLE (the bundled example): mkgmap must reject it before conversion
#   and compile its conversion as it is, both without -c and with -c 0x0c00
#   (the README's command);
# - every map of REAL_MAPS_DIR, when that folder exists: the conversion must
#   compile exactly when the original does, with the same messages and the
#   same output files (names and sizes); where both are rejected, for the
#   same reason, at the same object, which is reported.
#
# Exit status 0 when every check passes, 1 when one fails, 77 (skipped) when
# MKGMAP is empty or not a program. Each mkgmap and tarvik run has a new
# session with no terminal and no input (tarvik waits for a key on some
# failures) and is stopped after 60 seconds; at most four run at a time.
set -uo pipefail

if [ $# -lt 4 ]; then
  echo "usage: $0 TARVIK MKGMAP FIXTURE EXAMPLE [REAL_MAPS_DIR]" >&2
  exit 1
fi
tarvik=$1 mkgmap=$2 fixture=$3 example=$4 real_maps=${5:-}
for file in "$tarvik" "$fixture" "$example"; do
  [ -f "$file" ] || { echo "FAIL  $file is missing"; exit 1; }
done
tarvik=$(realpath "$tarvik") fixture=$(realpath "$fixture") example=$(realpath "$example")

if [ -z "$mkgmap" ] || ! command -v "$mkgmap" >/dev/null 2>&1; then
  echo "SKIP: no mkgmap to run (TARVIK_MKGMAP is '$mkgmap'): install it (apt-get install mkgmap)" \
    "and configure the build again, or set the CMake cache variable TARVIK_MKGMAP to its path"
  exit 77
fi
mkgmap=$(command -v "$mkgmap")

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-mkgmap.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
max_jobs=4
started=$SECONDS
failures=0
checks=0

pass() { checks=$((checks + 1)); echo "ok    $*"; }
fail() { checks=$((checks + 1)); failures=$((failures + 1)); echo "FAIL  $*"; }

# isolated CMD...: runs CMD in a session of its own, without a terminal or
# input, for at most 60 seconds.
isolated() { setsid -w timeout 60 "$@" </dev/null; }

version=$(isolated "$mkgmap" --version 2>&1 | grep -m1 -i 'version')
if [ -z "$version" ]; then
  echo "FAIL  $mkgmap does not run:"
  isolated "$mkgmap" --version 2>&1 | sed 's/^/      /'
  exit 1
fi
echo "using $mkgmap ($version)"

# ---- Runs ---------------------------------------------------------------
# A run folder DIR holds one map, DIR/map.mp; compiling it leaves mkgmap's
# status in DIR/rc, its messages in DIR/stdout and DIR/stderr and its files
# in DIR/out. Every map is named map.mp, so that an original and its
# conversion give mkgmap the same name and the same messages.

# throttle: waits until fewer than max_jobs runs are going.
throttle() {
  while [ "$(jobs -rp | wc -l)" -ge "$max_jobs" ]; do wait -n; done
}

# compile DIR: starts mkgmap on DIR/map.mp in the background.
compile() {
  throttle
  (
    cd "$1" || exit
    mkdir -p out
    isolated "$mkgmap" --output-dir=out map.mp >stdout 2>stderr
    echo $? >rc
  ) &
}

# compile_traced DIR: starts mkgmap on DIR/map.mp again, in DIR/trace, with
# its map reader logging every section and line it reads to DIR/trace/log,
# so that the last of them shows where it stopped (mkgmap names no object
# when it rejects a type).
compile_traced() {
  throttle
  mkdir -p "$1/trace/out"
  cat >"$1/trace/log.properties" <<EOF
handlers=java.util.logging.FileHandler
.level=SEVERE
uk.me.parabola.mkgmap.reader.polish.PolishMapDataSource.level=FINE
java.util.logging.FileHandler.level=FINE
java.util.logging.FileHandler.pattern=$1/trace/log
java.util.logging.FileHandler.formatter=java.util.logging.SimpleFormatter
java.util.logging.SimpleFormatter.format=%5\$s%n
EOF
  (
    cd "$1/trace" &&
      JAVA_TOOL_OPTIONS="-Dlog.config=$1/trace/log.properties" \
        isolated "$mkgmap" --output-dir=out ../map.mp >/dev/null 2>&1
  ) &
}

# convert SRC DIR [OPTION VALUE]: converts a copy of SRC in DIR/original;
# the conversion becomes DIR/converted/map.mp. Returns non-zero, with the
# reason on standard output, when tarvik fails.
convert() {
  local src=$1 dir=$2
  shift 2
  mkdir -p "$dir/original" "$dir/converted"
  cp "$src" "$dir/original/map.mp" || { echo "cannot copy $src"; return 1; }
  local said
  said=$(cd "$dir/original" && isolated "$tarvik" "$@" map.mp 2>&1)
  local status=$?
  if [ $status -ne 0 ] || [ ! -f "$dir/original/map.mp.vorn.mp" ]; then
    echo "tarvik ended with status $status: $(echo "$said" | tr -d '\r' | tr '\n' ' ')"
    return 1
  fi
  mv "$dir/original/map.mp.vorn.mp" "$dir/converted/map.mp"
}

# ---- Reading the results --------------------------------------------------

# status_of DIR: mkgmap's exit status, or 125 when it did not run.
status_of() { cat "$1/rc" 2>/dev/null || echo 125; }

# messages DIR: what mkgmap printed, less its clock times and the lines the
# launcher and the JVM add.
messages() {
  cat "$1/stdout" "$1/stderr" | grep -v -E \
    '^(Time started|Time finished|Total time taken):|^Using .* to execute mkgmap|Picked up (JAVA_TOOL|JDK_JAVA)_OPTIONS'
}

# outputs DIR: the files mkgmap wrote, with their sizes.
outputs() { (cd "$1/out" && find . -type f -printf '%P %s\n' | sort); }

# stop_point DIR: where the traced run stopped: the number of sections read,
# the last one's name and the last line read in it.
stop_point() {
  local log=$1/trace/log
  [ -f "$log" ] || { echo "(no trace)"; return; }
  local sections last_section last_line
  sections=$(grep -c ': section name ' "$log")
  last_section=$(grep ': section name ' "$log" | tail -n 1 | sed 's/.*: section name //')
  last_line=$(grep ': LINE: ' "$log" | tail -n 1 | sed -E 's/.*: LINE: +//; s/ \| /=/')
  echo "section $sections [$last_section] at $last_line"
}

# reason DIR: mkgmap's own words for a rejection, and where it stopped.
reason() {
  local said
  said=$(messages "$1" | grep -E '^SEVERE|Exception' | grep -v -E 'Exiting|^Number of' |
    head -n 2 | sed 's/^SEVERE (global): //' | paste -sd ' ')
  [ -n "$said" ] || said="mkgmap gives no reason"
  echo "$said; it stopped in $(stop_point "$1")"
}

# ---- Conversions and compilations -----------------------------------------

cd "$work" || exit 1

# The fixture.
fixture_ok=1
if ! said=$(convert "$fixture" fixture); then
  fail "fixture $(basename "$fixture"): $said"
  fixture_ok=0
else
  compile fixture/original
  compile fixture/converted
fi

# The example as it is, and its conversions without and with city marking.
example_ok=1
if ! said=$(convert "$example" example/plain); then
  fail "example $(basename "$example"), converted without -c: $said"
  example_ok=0
elif ! said=$(convert "$example" example/cities -c 0x0c00); then
  fail "example $(basename "$example"), converted with -c 0x0c00: $said"
  example_ok=0
else
  compile example/plain/original
  compile example/plain/converted
  compile example/cities/converted
fi

# The real maps.
real_names=()
if [ -n "$real_maps" ] && [ -d "$real_maps" ]; then
  for map in "$real_maps"/*.mp; do
    [ -f "$map" ] || continue
    name=$(basename "$map")
    if ! said=$(convert "$map" "real/$name"); then
      fail "real map $name: $said"
      continue
    fi
    real_names+=("$name")
    compile "real/$name/original"
    compile "real/$name/converted"
  done
else
  echo "note  no real maps: '$real_maps' is not a folder"
fi
wait

# Traced runs of every rejected map, to say where it stopped.
for dir in fixture/* example/*/* real/*/*; do
  [ -f "$dir/rc" ] && [ "$(status_of "$dir")" -ne 0 ] && compile_traced "$PWD/$dir"
done
wait

# ---- Checks ----------------------------------------------------------------

if [ $fixture_ok -eq 1 ]; then
  o=$(status_of fixture/original) c=$(status_of fixture/converted)
  if [ "$o" -ne 0 ] && [ "$c" -eq 0 ]; then
    pass "fixture: rejected before conversion (status $o: $(reason fixture/original))," \
      "compiles after ($(outputs fixture/converted | paste -sd ' '))"
  else
    fail "fixture: before conversion status $o, after $c (expected rejected, then compiled)"
    [ "$o" -eq 0 ] || echo "      before: $(reason fixture/original)"
    [ "$c" -eq 0 ] || echo "      after:  $(reason fixture/converted)"
  fi
fi

if [ $example_ok -eq 1 ]; then
  o=$(status_of example/plain/original) p=$(status_of example/plain/converted)
  c=$(status_of example/cities/converted)
  if [ "$o" -ne 0 ] && [ "$p" -eq 0 ] && [ "$c" -eq 0 ]; then
    pass "example: rejected before conversion (status $o: $(reason example/plain/original))," \
      "compiles after, without -c ($(outputs example/plain/converted | paste -sd ' '))" \
      "and with -c 0x0c00 ($(outputs example/cities/converted | paste -sd ' '))"
  else
    fail "example: status $o before conversion, $p converted without -c, $c with -c 0x0c00" \
      "(expected rejected, then compiled twice, as README.md says)"
    [ "$o" -ne 0 ] || echo "      before conversion: compiles"
    [ "$p" -eq 0 ] || echo "      without -c: $(reason example/plain/converted)"
    [ "$c" -eq 0 ] || echo "      with -c 0x0c00: $(reason example/cities/converted)"
  fi
fi

for name in "${real_names[@]}"; do
  dir=real/$name
  o=$(status_of "$dir/original") c=$(status_of "$dir/converted")
  if [ "$o" -eq 0 ] && [ "$c" -eq 0 ]; then
    if ! diff <(messages "$dir/original") <(messages "$dir/converted") >"$dir/messages.diff"; then
      fail "real map $name: both compile, with other messages after conversion:"
      sed 's/^/      /' "$dir/messages.diff" | head -n 20
    elif ! diff <(outputs "$dir/original") <(outputs "$dir/converted") >"$dir/outputs.diff"; then
      fail "real map $name: both compile, into other files after conversion:"
      sed 's/^/      /' "$dir/outputs.diff"
    else
      pass "real map $name: compiles before and after, same messages, same files" \
        "($(outputs "$dir/original" | paste -sd ' '))"
    fi
  elif [ "$o" -ne 0 ] && [ "$c" -ne 0 ]; then
    why=$(reason "$dir/original")
    if [ "$o" -ne "$c" ] || ! diff -q <(messages "$dir/original") <(messages "$dir/converted") >/dev/null ||
      [ "$(stop_point "$dir/original" | cut -d' ' -f2)" != "$(stop_point "$dir/converted" | cut -d' ' -f2)" ]; then
      fail "real map $name: rejected before and after, but differently:"
      echo "      before: status $o, $why"
      echo "      after:  status $c, $(reason "$dir/converted")"
    else
      after=$(stop_point "$dir/converted" | sed 's/.* at //')
      [ "$after" = "$(stop_point "$dir/original" | sed 's/.* at //')" ] || why="$why (after conversion at $after)"
      pass "real map $name: rejected before and after, for a reason of its own (status $o: $why)"
    fi
  else
    fail "real map $name: status $o before conversion, $c after"
    [ "$o" -eq 0 ] || echo "      before: $(reason "$dir/original")"
    [ "$c" -eq 0 ] || echo "      after:  $(reason "$dir/converted")"
  fi
done

echo "took $((SECONDS - started)) s"
echo "$((checks - failures)) passed, $failures failed"
[ $failures -eq 0 ]
