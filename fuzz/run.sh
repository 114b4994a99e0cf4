#!/usr/bin/env bash
# fuzz/run.sh [SECONDS] [TARGET...]: builds the fuzz targets with clang in
# build-fuzz/ and runs each (default: both) for SECONDS seconds (default 60),
# starting from the seeds in fuzz/seeds and the example maps. New corpus
# entries collect in build-fuzz/corpus/<target>, and each run's whole output
# in build-fuzz/fuzz-<target>.log. The script fails when libFuzzer ends with
# a non-zero status or leaves a crash-*, leak-*, timeout-* or oom-* input in
# build-fuzz/ (one left from an earlier run included), and names the inputs.
# The build runs JOBS compile jobs at once (default: one per processor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(integer_text conversion)
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${JOBS:-$(nproc)}

# fault_inputs: the inputs that libFuzzer left for the faults it found.
fault_inputs() {
  local inputs
  shopt -s nullglob
  inputs=("$build"/crash-* "$build"/leak-* "$build"/timeout-* "$build"/oom-*)
  shopt -u nullglob
  [ ${#inputs[@]} -eq 0 ] || printf '%s\n' "${inputs[@]}"
}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DTARVIK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

left=$(fault_inputs)
if [ -n "$left" ]; then
  echo "inputs of faults found earlier are still in $build; rerun each with its target," \
    "and delete it once the fault is fixed:" >&2
  echo "$left" >&2
  exit 1
fi

for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  cp "$root/fuzz/seeds/$target"/* "$corpus/"
  if [ "$target" = conversion ]; then
    # Each example becomes a seed twice: without city marking, in blocks of
    # 6 bytes, and with city marking to 0x0c00, in blocks of 5121 bytes
    # (option bytes: flags, maxType little-endian, block size).
    for map in "$root"/examples/*.mp; do
      name=$(basename "$map")
      { printf '\x00\x00\x0c\x00\x00\x05'; cat "$map"; } >"$corpus/example-$name"
      { printf '\x01\x00\x0c\x00\x00\x85'; cat "$map"; } >"$corpus/example-cities-$name"
    done
    max_len=70000
  else
    max_len=64
  fi
  echo "fuzzing $target for ${seconds}s"
  log=$build/fuzz-$target.log
  status=0
  (cd "$build" && "./fuzz/tarvik_fuzz_$target" -max_total_time="$seconds" -max_len=$max_len \
    -artifact_prefix="$build/" -print_final_stats=1 "$corpus") >"$log" 2>&1 || status=$?
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|==[0-9]+==|SUMMARY|Done)' \
    "$log" || true
  # On a fault libFuzzer writes the input to a crash-, leak-, timeout- or
  # oom- file and ends with a non-zero status; either fails the script.
  faults=$(fault_inputs)
  if [ $status -ne 0 ] || [ -n "$faults" ]; then
    echo "fuzz target $target found a fault (libFuzzer status $status, whole output in $log):" >&2
    if [ -n "$faults" ]; then
      echo "$faults" >&2
      echo "rerun one with: $build/fuzz/tarvik_fuzz_$target INPUT" >&2
    else
      echo "it left no input; the end of its output:" >&2
      tail -n 20 "$log" >&2
    fi
    exit 1
  fi
  echo "corpus: $(ls "$corpus" | wc -l) inputs"
done
