#!/usr/bin/env bash
# Configures and builds the hub with Ninja into build/<configuration>.
# Usage: scripts/build.sh [Debug|Release|RelWithDebInfo]   (default: Release)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
config=${1:-Release}
build="$root/build/$config"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$config" -DPARVEL_WERROR=ON
# Two jobs: the machines this is built on have two cores.
cmake --build "$build" -j2
