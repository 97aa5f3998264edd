#!/usr/bin/env bash
# Configures and builds one build folder. Usage: build.sh <folder> [extra cmake options…]
# BW_TARGET, when set, builds only that target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
jobs=${BW_JOBS:-2}
launcher=()
# A compiler cache, where one is installed, makes rebuilds of other folders and later runs cheap.
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" "$@"
cmake --build "$dir" -j "$jobs" ${BW_TARGET:+--target "$BW_TARGET"}
