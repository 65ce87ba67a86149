#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build/fuzz and runs each for a while.
# Usage: scripts/fuzz.sh [seconds per target]   (default: 60)
# Fails when any target finds a crash, a leak, a timeout or undefined behaviour; the input that
# did it is kept in build/fuzz/artifacts/ and can be replayed with `build/fuzz/fuzz/<target> <file>`.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$root/build/fuzz"

# Target and the longest input it is given: the built-in catalog is about 17 KB; the XML target
# gets a little more than the parser's size limit (16 KiB), so both sides of it are tried.
targets=(
  fuzz_catalog:65536
  fuzz_xml_parser:20000
  fuzz_dat_parser:8192
  fuzz_reg_file:8192
  fuzz_version:256
)

bash "$root/scripts/setup.sh"
# -O1 keeps the fuzzer fast and the reports readable; asserts stay on.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DPARVEL_FUZZ=ON -DPARVEL_BUILD_TESTS=OFF -DPARVEL_BUILD_BENCH=OFF
cmake --build "$build" -j2 --target "${targets[@]%%:*}"

source "$root/scripts/sanitizer-env.sh"
mkdir -p "$build/artifacts"
failed=()
summary=()
for entry in "${targets[@]}"; do
  name=${entry%%:*}
  max_len=${entry##*:}
  # The working corpus grows between runs; the committed seeds (and the built-in catalog) start it.
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  cp "$root/fuzz/corpus/$name"/* "$corpus/"
  if [ "$name" = fuzz_catalog ]; then
    cp "$root/res/info.json" "$corpus/builtin-info.json"
  fi
  dict=()
  if [ -f "$root/fuzz/$name.dict" ]; then
    dict=(-dict="$root/fuzz/$name.dict")
  fi
  log="$build/$name.log"
  echo "== $name: $seconds s"
  status=0
  "$build/fuzz/$name" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" "${dict[@]}" "$corpus" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
  if [ "$status" -ne 0 ]; then
    failed+=("$name")
    tail -n 60 "$log"
    summary+=("$name: FAILED (exit $status) after ${runs:-?} runs; see $log and $build/artifacts/")
  else
    summary+=("$name: ${runs:-?} runs in ${time:-$seconds} s, no crash, leak, timeout or undefined behaviour")
  fi
done

printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
