#!/usr/bin/env bash
# bench/large_file_check.sh [COPIES]: converts a map larger than 4 GiB and
# checks the result, to show that no size or offset is held in 32 bits and
# that memory stays flat. Takes minutes and about 9 GB of disk; not run in CI.
#
# The big map is COPIES (default 44) copies of one generated 100 MB map.
# Each copy ends outside any object, so the filter's state at every seam is
# the same as at the start, and the expected output is exactly COPIES copies
# of the small map's output: its size, its checksum and its last lines are
# compared with that.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
copies=${1:-44}
build=${BUILD:-$root/build}
work=${WORK:-$build/large-check}
mkdir -p "$work"
cd "$work"
rm -f big.mp big.mp.vorn.mp

"$build/bench/tarvik_make_map" 100 small.mp
/usr/bin/time -f '%e %M' -o small.time "$build/tarvik" small.mp >/dev/null
for _ in $(seq "$copies"); do cat small.mp; done >big.mp
/usr/bin/time -f '%e %M' -o big.time "$build/tarvik" big.mp >big.log || { cat big.log; exit 1; }

input=$(stat -c %s big.mp)
actual=$(stat -c %s big.mp.vorn.mp)
expected=$(( $(stat -c %s small.mp.vorn.mp) * copies ))
actual_sum=$(md5sum <big.mp.vorn.mp | cut -d' ' -f1)
expected_sum=$(for _ in $(seq "$copies"); do cat small.mp.vorn.mp; done | md5sum | cut -d' ' -f1)
read -r big_seconds big_rss <big.time
read -r small_seconds small_rss <small.time

printf 'input:  %d bytes (%s GiB), %d copies of a %d-byte map\n' "$input" \
  "$(awk -v b="$input" 'BEGIN { printf "%.2f", b / 1073741824 }')" "$copies" "$(stat -c %s small.mp)"
printf 'output: %d bytes, expected %d\n' "$actual" "$expected"
printf 'md5:    %s, expected %s\n' "$actual_sum" "$expected_sum"
printf 'time:   %s s (%s MB/s)\n' "$big_seconds" \
  "$(awk -v b="$input" -v s="$big_seconds" 'BEGIN { printf "%.0f", b / s / 1e6 }')"
printf 'peak RSS: %d KiB on the big map, %d KiB on the 100 MB map\n' "$big_rss" "$small_rss"
echo "last lines:"
tail -c 200 big.mp.vorn.mp | od -c | tail -n 5
status=0
[ "$actual" = "$expected" ] || { echo "FAIL: size differs" >&2; status=1; }
[ "$actual_sum" = "$expected_sum" ] || { echo "FAIL: content differs" >&2; status=1; }
cmp -s <(tail -c 4096 big.mp.vorn.mp) <(tail -c 4096 small.mp.vorn.mp) || { echo "FAIL: last lines differ" >&2; status=1; }
[ $(( big_rss - small_rss )) -lt 1024 ] || { echo "FAIL: memory grew by more than 1 MiB" >&2; status=1; }
rm -f big.mp big.mp.vorn.mp
[ $status = 0 ] && echo "OK"
exit $status
