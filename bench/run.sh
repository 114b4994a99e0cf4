#!/usr/bin/env bash
# bench/run.sh [SIZE_MB]: the throughput and memory of tarvik against a plain
# copy through user space (dd bs=1M), on a generated map of SIZE_MB megabytes
# (default 200) and then on the real maps of ../shared/maps when present.
#
# The map is generated once and read from the page cache; the runs alternate
# tarvik, dd and cat (shown for reference: it copies inside the kernel with
# copy_file_range, so it is no floor for a filter). Before every run the
# outputs are removed and the disk is synced, so that no run pays for
# truncating or writing back an earlier one's output.
# Prints medians of wall time, MB/s (10^6 bytes of input per second), peak
# resident memory (GNU time's %M) and the median of the per-round ratios.
#
# Environment: BUILD (build folder, default build), RUNS (default 7),
# WORK (scratch folder, default $BUILD/bench-work).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${1:-200}
build=${BUILD:-$root/build}
runs=${RUNS:-7}
work=${WORK:-$build/bench-work}
tool=$build/tarvik
make_map=$build/bench/tarvik_make_map
for binary in "$tool" "$make_map"; do
  [ -x "$binary" ] || { echo "build first: $binary is missing" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "needs GNU time (Debian package time)" >&2; exit 1; }
mkdir -p "$work"

# run_timed NAME CMD...: appends "seconds rss_kib" to $work/NAME.times
run_timed() {
  local name=$1; shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(( end - start )) $(cat "$work/rss")" >>"$work/$name.times"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure MAP LABEL: the table rows for one map
measure() {
  local map=$1 label=$2 bytes
  bytes=$(stat -c %s "$map")
  rm -f "$work"/*.times "$work/ratios"
  cat "$map" >/dev/null
  local out=$map.vorn.mp copy=$work/copy.mp
  # warm-up
  "$tool" "$map" >/dev/null; dd if="$map" of="$copy" bs=1M status=none
  for _ in $(seq "$runs"); do
    # Every command starts with its output gone and no dirty pages left by
    # the one before, so none pays for another's write-back.
    settle() { rm -f "$out" "$copy"; sync; }
    settle; run_timed tarvik "$tool" "$map"
    settle; run_timed dd dd if="$map" of="$copy" bs=1M status=none
    settle; run_timed cat sh -c 'cat "$0" >"$1"' "$map" "$copy"
    paste -d' ' <(tail -n1 "$work/tarvik.times") <(tail -n1 "$work/dd.times") |
      awk '{ print $1 / $3 }' >>"$work/ratios"
  done
  rm -f "$out" "$copy"
  printf '%s (%d bytes, %d runs each)\n' "$label" "$bytes" "$runs"
  printf '  %-8s %12s %10s %12s\n' command "median s" "MB/s" "peak RSS KiB"
  local name ns rss
  for name in tarvik dd cat; do
    ns=$(cut -d' ' -f1 "$work/$name.times" | median)
    rss=$(cut -d' ' -f2 "$work/$name.times" | median)
    awk -v n="$name" -v ns="$ns" -v b="$bytes" -v r="$rss" \
      'BEGIN { printf "  %-8s %12.4f %10.0f %12d\n", n, ns / 1e9, b / (ns / 1e9) / 1e6, r }'
  done
  printf '  median ratio tarvik/dd: %.3f\n\n' "$(median <"$work/ratios")"
}

map=$work/generated-${size_mb}MB.mp
[ -f "$map" ] || "$make_map" "$size_mb" "$map"
measure "$map" "generated map, ${size_mb} MB"

maps=$root/../shared/maps
if [ -d "$maps" ]; then
  for real in "$maps"/*.mp; do
    cp "$real" "$work/real.mp"
    measure "$work/real.mp" "real map $(basename "$real")"
  done
  rm -f "$work/real.mp"
fi
