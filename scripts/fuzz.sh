#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and UndefinedBehaviorSanitizer) in a
# build folder of their own and runs each for a bounded time, starting from its seeds in fuzz/corpus/.
# Fails when any target finds a crash; the input that caused it is kept in the build folder's artifacts/.
# BW_FUZZ_SECONDS sets each target's time (default 20), BW_FUZZ_BUILD the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BW_FUZZ_BUILD:-$root/build/fuzz}
seconds=${BW_FUZZ_SECONDS:-20}

# -O1 with line tables only: quick to build, and stack traces still name the line.
CC=clang CXX=clang++ BW_TARGET=bw_fuzz "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE= \
  -DCMAKE_CXX_FLAGS=-O1 -DBW_FUZZ=ON -DBW_BUILD_TESTS=OFF -DBW_BUILD_BENCH=OFF

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/artifacts"
failed=()
summary=()
for program in "$build"/fuzz/*_fuzz; do
  name=$(basename "$program")
  seeds="$root/fuzz/corpus/$name"
  # New inputs go to a working corpus, so the seeds in the repository stay as they are.
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  # A dictionary of the words the parsers look for lets the fuzzer reach past them.
  dict=()
  [ -f "$root/fuzz/$name.dict" ] && dict=(-dict="$root/fuzz/$name.dict")
  log="$build/$name.log"
  echo "== $name: ${seconds}s"
  status=0
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" \
    -artifact_prefix="$build/artifacts/$name-" "${dirs[@]}" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  summary+=("$(printf '%-22s %8s runs/s %10s runs' "$name" "${rate:-?}" "${runs:-?}")")
  if [ "$status" -ne 0 ]; then
    failed+=("$name")
    grep -E 'ERROR|runtime error|broken promise|Test unit written' "$log" | head -20 || true
  fi
done

printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (logs in $build, inputs in $build/artifacts)" >&2
  exit 1
fi
