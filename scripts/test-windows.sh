#!/usr/bin/env bash
# Cross-builds the hub for Windows (scripts/build-windows.sh) and runs its test suite under Wine on
# a virtual display: a fresh 64-bit Wine prefix and a temporary home for every run, so neither the
# user's own Wine prefix nor their home is touched.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --on-virtual-display ]; then
  # Wine first: the build's CTest files name it as the emulator that runs the test programs.
  bash "$root/scripts/setup.sh" wine wine64 xvfb xauth xdotool unzip python3
  bash "$root/scripts/build-windows.sh"
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" --on-virtual-display
fi

work=$(mktemp -d)
finish() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
# No menu entries or file associations for the programs of this throw-away prefix.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
mkdir -p "$HOME"
start=$SECONDS
wine wineboot -i >/dev/null 2>&1
wineserver -w
echo "== Wine prefix made in $((SECONDS - start)) s" >&2

cd "$root/build/Windows"
status=0
ctest --output-on-failure || status=$?
echo "== Windows tests under Wine: $((SECONDS - start)) s" >&2
exit "$status"
