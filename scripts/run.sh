#!/usr/bin/env bash
# Installs what is missing, builds the Release configuration and starts the hub on a demo machine:
# stand-in programs for a few catalogued modules and components in build/demo, marked as installed
# by build/demo/registry.reg (a registry file already named by PARVELBIM_REGISTRY is used instead).
# Without a display it starts the hub on a virtual X display instead.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" Release

if [ -z "${PARVELBIM_REGISTRY:-}" ]; then
  PARVELBIM_REGISTRY=$(python3 "$root/scripts/make_demo_registry.py" "$root/build/demo")
  export PARVELBIM_REGISTRY
  echo "Demo machine: modules marked as installed by $PARVELBIM_REGISTRY; the stand-ins log their starts to $root/build/demo/started.log." >&2
fi

hub="$root/build/Release/ParvelBIM"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set. Starting the hub on a virtual display (Xvfb); stop it with Ctrl+C." >&2
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$hub"
fi
exec "$hub"
