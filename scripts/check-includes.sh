#!/usr/bin/env bash
# Fails when a source folder includes a header from a folder above it. The layers, top down:
# app, lists, updates, catalog, installed, records; a folder may include from itself and below.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(app lists updates catalog installed records)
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
[ "$status" -eq 0 ] && echo "Includes point down: ${layers[*]}"
exit "$status"
