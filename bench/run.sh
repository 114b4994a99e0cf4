#!/usr/bin/env bash
# bench/run.sh [SIZE_MB]: the speed and memory of tarvik against two copies
# through user space, on maps of at least SIZE_MB megabytes (default 100):
# dd bs=1M, and bench/tarvik_reserving_copy, which copies in the tool's
# 256 KiB blocks through the tool's own files and so reserves the output's
# disk blocks as the tool does (the floor for what the tool does beyond
# converting). The maps, in this order:
#   real LF      every map of ../shared/maps, concatenated again and again,
#                with every line end made a bare LF (most real maps use LF);
#   real CR LF   the same content with every line end made CR LF;
#   generated    bench/tarvik_make_map's map, shaped like the real ones;
#   long lines   bench/tarvik_make_map --long-lines: long coordinate lists.
# The real-content rows are skipped when ../shared/maps is absent.
#
# Each map is made once and read from the page cache. Every round runs each
# command once, the first command of the round moving on by one each round,
# so that each goes first equally often; before every run the outputs are
# removed and the disk is synced, so that no run pays for truncating or
# writing back an earlier one's output, with a pause after the sync for the
# file system to finish freeing it. Prints medians of wall time, MB/s
# (10^6 bytes of input per second), peak resident memory (GNU time's %M) and
# the medians of the per-round ratios of tarvik to dd and to the reserving
# copy, the figures to compare.
#
# Environment: BUILD (build folder, default build), TOOL (the binary to
# measure, default $BUILD/tarvik), BASELINE (another tarvik binary, an older
# build say, measured in the same rounds: adds the ratio tarvik/baseline),
# RUNS (rounds, default 11), WORK (scratch folder, default
# $BUILD/bench-work), MAPS (which rows, default
# "real-lf real-crlf generated long-lines"), OLDER_OUTPUT (when set, a file
# as long as the map stands at each output's name before every run, so that
# each run replaces an older output instead of writing a new one).
# TARVIK_VECTOR_SET reaches every command, as the tool takes it; only the
# tool reads it (an older build without vector sets ignores it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${1:-100}
build=${BUILD:-$root/build}
tool=${TOOL:-$build/tarvik}
runs=${RUNS:-11}
work=${WORK:-$build/bench-work}
rows=${MAPS:-real-lf real-crlf generated long-lines}
make_map=$build/bench/tarvik_make_map
copy_tool=$build/bench/tarvik_reserving_copy
baseline=${BASELINE:-}
older_output=${OLDER_OUTPUT:-}
real_maps=$root/../shared/maps
for binary in "$tool" "$make_map" "$copy_tool" ${baseline:+"$baseline"}; do
  [ -x "$binary" ] || { echo "build first: $binary is missing" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "needs GNU time (Debian package time)" >&2; exit 1; }
mkdir -p "$work"

# make_real_map LINE_END OUT: the real maps repeated to SIZE_MB, with every
# line end (an LF after any number of CRs) made LINE_END.
make_real_map() {
  local line_end=$1 out=$2 unit=$work/real-unit.mp
  if [ "$line_end" = lf ]; then
    cat "$real_maps"/*.mp | sed 's/\r*$//' >"$unit"
  else
    cat "$real_maps"/*.mp | sed 's/\r*$/\r/' >"$unit"
  fi
  local unit_bytes target=$((size_mb * 1000000))
  unit_bytes=$(stat -c %s "$unit")
  for _ in $(seq $(((target + unit_bytes - 1) / unit_bytes))); do cat "$unit"; done >"$out.tmp"
  mv "$out.tmp" "$out"
  rm -f "$unit"
}

# run_timed NAME CMD...: appends "nanoseconds rss_kib" to $work/NAME.times
run_timed() {
  local name=$1; shift
  local start end
  start=$(date +%s%N)
  setsid /usr/bin/time -f %M -o "$work/rss" "$@" </dev/null >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$((end - start)) $(cat "$work/rss")" >>"$work/$name.times"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure MAP LABEL: the table rows for one map
measure() {
  local map=$1 label=$2 bytes
  bytes=$(stat -c %s "$map")
  rm -f "$work"/*.times "$work"/*.ratios
  local out=$map.vorn.mp copy=$work/copy.mp
  local names=(tarvik ${baseline:+baseline} copy dd)
  # Before every run: the outputs removed, the disk synced, and then a
  # pause, since the file system goes on freeing a removed output's
  # reserved blocks after sync returns, and that work would otherwise fall
  # on whichever run comes next, the same command after the same one in
  # most rounds.
  settle() {
    rm -f "$out" "$copy"
    [ -z "$older_output" ] || { cp "$map" "$out" && cp "$map" "$copy"; }
    sync
    sleep 0.2
  }
  run_one() {
    case $1 in
      tarvik) run_timed tarvik "$tool" "$map" ;;
      baseline) run_timed baseline "$baseline" "$map" ;;
      copy) run_timed copy "$copy_tool" "$map" "$copy" ;;
      dd) run_timed dd dd if="$map" of="$copy" bs=1M status=none ;;
    esac
  }
  # warm-up, which also brings the map into the page cache
  local name
  for name in "${names[@]}"; do settle; run_one "$name"; done
  rm -f "$work"/*.times
  local round i count=${#names[@]}
  for round in $(seq "$runs"); do
    # Whichever runs first in a round is about 1 % slower, so the commands
    # take turns at going first.
    for i in $(seq 0 $((count - 1))); do
      settle; run_one "${names[$(((round + i) % count))]}"
    done
    # ratio A B: this round's time of A over that of B
    ratio() {
      paste -d' ' <(tail -n1 "$work/$1.times") <(tail -n1 "$work/$2.times") |
        awk '{ print $1 / $3 }' >>"$work/$1-$2.ratios"
    }
    ratio tarvik dd; ratio tarvik copy; ratio copy dd
    [ -z "$baseline" ] || ratio tarvik baseline
  done
  settle
  printf '%s (%d bytes, %d rounds)\n' "$label" "$bytes" "$runs"
  printf '  %-8s %12s %10s %12s\n' command "median s" "MB/s" "peak RSS KiB"
  local ns rss
  for name in "${names[@]}"; do
    ns=$(cut -d' ' -f1 "$work/$name.times" | median)
    rss=$(cut -d' ' -f2 "$work/$name.times" | median)
    awk -v n="$name" -v ns="$ns" -v b="$bytes" -v r="$rss" \
      'BEGIN { printf "  %-8s %12.4f %10.0f %12d\n", n, ns / 1e9, b / (ns / 1e9) / 1e6, r }'
  done
  printf '  median ratio tarvik/dd: %.3f, tarvik/copy: %.3f, copy/dd: %.3f\n' \
    "$(median <"$work/tarvik-dd.ratios")" "$(median <"$work/tarvik-copy.ratios")" \
    "$(median <"$work/copy-dd.ratios")"
  [ -z "$baseline" ] ||
    printf '  median ratio tarvik/baseline: %.3f\n' "$(median <"$work/tarvik-baseline.ratios")"
  echo
}

# A map made earlier is used again while it is newer than what it was made
# from (the folder of real maps, or the generator).
for row in $rows; do
  map=$work/$row-${size_mb}MB.mp
  case $row in
    real-lf | real-crlf)
      [ -d "$real_maps" ] || { echo "$row: no $real_maps, skipped"; continue; }
      [ "$map" -nt "$real_maps" ] || make_real_map "${row#real-}" "$map"
      measure "$map" "real maps, ${row#real-} line ends" ;;
    generated)
      [ "$map" -nt "$make_map" ] || "$make_map" "$size_mb" "$map"
      measure "$map" "generated map" ;;
    long-lines)
      [ "$map" -nt "$make_map" ] || "$make_map" --long-lines "$size_mb" "$map"
      measure "$map" "generated map with long lines" ;;
    *) echo "unknown row $row" >&2; exit 1 ;;
  esac
done
