#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer into
# build/Sanitize and runs it headless; any sanitizer report fails the test that caused it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/Sanitize"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARVEL_WERROR=ON -DPARVEL_SANITIZE=ON \
  -DPARVEL_BUILD_BENCH=OFF
cmake --build "$build" -j2

source "$root/scripts/sanitizer-env.sh"
cd "$build"
# The tests are independent of each other: each has its own home, ports the system gives and, where
# it needs one, a virtual display of its own.
QT_QPA_PLATFORM=offscreen ctest -j"$(nproc)" --output-on-failure
