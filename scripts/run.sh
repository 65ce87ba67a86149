#!/usr/bin/env bash
# Installs what is missing, builds the Release configuration and starts the hub.
# Without a display it starts the hub on a virtual X display instead.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" Release

hub="$root/build/Release/ParvelBIM"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set. Starting the hub on a virtual display (Xvfb); stop it with Ctrl+C." >&2
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$hub"
fi
exec "$hub"
