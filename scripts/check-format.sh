#!/usr/bin/env bash
# Fails when a C++ source differs from what clang-format makes of it with the project's .clang-format.
# `scripts/check-format.sh --fix` rewrites the files instead.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run --Werror "${files[@]}"
echo "Formatting matches .clang-format (${#files[@]} files)"
