#!/usr/bin/env bash
# Installs what is missing, builds the Debug configuration and runs the whole test suite headless.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" Debug

cd "$root/build/Debug"
# The tests are independent of each other: each has its own home, ports the system gives and, where
# it needs one, a virtual display of its own.
QT_QPA_PLATFORM=offscreen ctest -j"$(nproc)" --output-on-failure
