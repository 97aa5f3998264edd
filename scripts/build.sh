#!/usr/bin/env bash
# Configures and builds one build folder. Usage: build.sh <folder> [extra cmake options…]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
jobs=${BW_JOBS:-2}
cmake -S "$root" -B "$dir" -G Ninja "$@"
cmake --build "$dir" -j "$jobs"
