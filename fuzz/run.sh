#!/usr/bin/env bash
# fuzz/run.sh [SECONDS] [TARGET...]: builds the fuzz targets with clang in
# build-fuzz/ and runs each (default: both) for SECONDS seconds (default 60),
# starting from the seeds in fuzz/seeds and the example maps. New corpus
# entries collect in build-fuzz/corpus/<target>; a crash leaves its input in
# build-fuzz/ and makes the script fail.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(integer_text conversion)
build=${FUZZ_BUILD:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DTARVIK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j >/dev/null

for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  cp "$root/fuzz/seeds/$target"/* "$corpus/"
  if [ "$target" = conversion ]; then
    # Each example becomes a seed twice: without city marking, read in turn,
    # and with city marking to 0x0c00, read ahead (option bytes: flags,
    # maxType little-endian, block size).
    for map in "$root"/examples/*.mp; do
      name=$(basename "$map")
      { printf '\x00\x00\x0c\x00\x00\x05'; cat "$map"; } >"$corpus/example-$name"
      { printf '\x03\x00\x0c\x00\x00\x85'; cat "$map"; } >"$corpus/example-cities-$name"
    done
    max_len=70000
  else
    max_len=64
  fi
  echo "fuzzing $target for ${seconds}s"
  (cd "$build" && "./fuzz/tarvik_fuzz_$target" -max_total_time="$seconds" -max_len=$max_len \
    -print_final_stats=1 "$corpus" 2>&1 | grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|==[0-9]+==|SUMMARY|Done)' || true)
  # libFuzzer leaves crash-* files when it finds a fault.
  if ls "$build"/crash-* "$build"/leak-* "$build"/timeout-* >/dev/null 2>&1; then
    echo "fuzz target $target found a fault:" >&2
    ls "$build"/crash-* "$build"/leak-* "$build"/timeout-* 2>/dev/null >&2
    exit 1
  fi
  echo "corpus: $(ls "$corpus" | wc -l) inputs"
done
