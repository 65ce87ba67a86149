#!/usr/bin/env bash
# Configures and builds the hub with Ninja into build/<configuration>: every target, or only the
# targets named after the configuration.
# Usage: scripts/build.sh [Debug|Release|RelWithDebInfo] [target...]   (default: Release, everything)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
config=${1:-Release}
build="$root/build/$config"
targets=("${@:2}")

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$config" -DPARVEL_WERROR=ON
# Two jobs: the machines this is built on have two cores.
cmake --build "$build" -j2 ${targets[@]+--target "${targets[@]}"}
