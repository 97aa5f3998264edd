#!/usr/bin/env bash
# Installs what is missing, builds Bridgewick with its tests and runs the whole suite.
# --sanitize builds and runs it under AddressSanitizer and UndefinedBehaviorSanitizer instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=debug
options=(-DCMAKE_BUILD_TYPE=Debug -DBW_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  mode=sanitize
  options=(-DCMAKE_BUILD_TYPE=Debug -DBW_SANITIZE=ON -DBW_BUILD_BENCH=OFF)
fi
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/$mode" "${options[@]}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}
cd "$root/build/$mode"
ctest --output-on-failure -j "${BW_JOBS:-2}" --timeout 900
