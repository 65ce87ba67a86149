#!/usr/bin/env bash
# Installs what is missing, builds the Debug configuration and runs the whole test suite headless.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" Debug

cd "$root/build/Debug"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure
