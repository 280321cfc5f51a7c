#!/usr/bin/env bash
# Checks the tree's naming convention (.clang-tidy: data members F +
# PascalCase, parameters PascalCase) with clang-tidy over every source file
# of src/, using the build's compile_commands.json. Fails on the first
# file that breaks it, naming the identifier and the spelling it wants.
#   scripts/check-naming.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${VARNEL_BUILD_DIR:-$here/build}}
if ! command -v run-clang-tidy >/dev/null; then
  echo "check-naming: clang-tidy is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fi
jobs=$(nproc 2>/dev/null || echo 2)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if run-clang-tidy -p "$build" -j "$jobs" -quiet "^$here/src/" >"$log" 2>&1 &&
   ! grep -q 'error: ' "$log"; then
  echo "check-naming: every member and parameter follows the convention"
  exit 0
fi
sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '(error|warning): ' | sort -u >&2
echo "check-naming: the names above break the convention in .clang-tidy" >&2
exit 1
