#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what the repository's .clang-format makes of it.
# With --fix, formats them in place instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "Some files are not formatted; run scripts/check-format.sh --fix" >&2
  exit 1
fi
echo "All ${#files[@]} C++ files are formatted."
