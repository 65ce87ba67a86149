#!/usr/bin/env bash
# Fails when a source folder includes a header from a folder above it, or when code for one system
# lies outside platform/. The layers, top down: app, lists, updates, catalog, installed, records,
# platform; a folder may include from itself and below.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(app lists updates catalog installed records platform)
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
  folder=${layers[i]}
  for ((j = 0; j < i; j++)); do
    higher=${layers[j]}
    if grep -rn --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]$higher/" "$folder"; then
      echo "$folder/ must not include from $higher/, a higher layer" >&2
      status=1
    fi
  done
done
# One system's code: only platform/ has it, in *_win.cpp and *_unix.cpp files picked by CMake.
for folder in "${layers[@]}"; do
  [ "$folder" = platform ] && continue
  if find "$folder" -name '*_win.*' -o -name '*_unix.*' | grep .; then
    echo "code for one system belongs in platform/" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "Includes point down: ${layers[*]}; system code only in platform/"
exit "$status"
