#!/usr/bin/env bash
# Installs what is missing, builds the program (only it) in the Release configuration and starts
# the hub on a demo machine: stand-in programs for a few catalogued modules and components in
# build/demo, marked as installed by build/demo/registry.reg (a registry file already named by
# PARVELBIM_REGISTRY is used instead).
# Without a display it starts the hub on a virtual X display and saves a picture of that display
# to build/screen.png every few seconds.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
screen_picture="$root/build/screen.png"

# On the virtual display: the hub, and a fresh picture of the display while it runs.
if [ "${1:-}" = --on-virtual-display ]; then
  "$2" &
  hub_pid=$!
  # A program started with & from a script ignores SIGINT, so Ctrl+C is passed on to the hub as
  # the end of the session.
  trap 'kill -TERM "$hub_pid" 2>/dev/null || true' INT TERM
  trap 'kill "$hub_pid" 2>/dev/null || true' EXIT
  told=
  while kill -0 "$hub_pid" 2>/dev/null; do
    sleep 3
    import -window root "png:$screen_picture.part" 2>/dev/null && mv -f "$screen_picture.part" "$screen_picture" || continue
    [ -n "$told" ] || echo "Picture of the virtual display saved to $screen_picture; it is renewed every 3 seconds." >&2
    told=1
  done
  wait "$hub_pid"
  exit
fi

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" Release ParvelBIM

if [ -z "${PARVELBIM_REGISTRY:-}" ]; then
  PARVELBIM_REGISTRY=$(python3 "$root/scripts/make_demo_registry.py" "$root/build/demo")
  export PARVELBIM_REGISTRY
  echo "Demo machine: modules marked as installed by $PARVELBIM_REGISTRY; the stand-ins log their starts to $root/build/demo/started.log." >&2
fi

# Outside a desktop session (a console, ssh, a container) nothing provides the per-user runtime
# folder where the hub keeps its single-instance lock. Use the one Qt itself would fall back to,
# made private, so every start from here meets the same running hub and Qt has nothing to warn about.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime="${TMPDIR:-/tmp}/runtime-$(id -un)"
  mkdir -p -m 700 "$runtime"
  if [ -L "$runtime" ] || [ "$(stat -c '%u %a' "$runtime")" != "$(id -u) 700" ]; then
    runtime=$(mktemp -d)
  fi
  export XDG_RUNTIME_DIR="$runtime"
fi

hub="$root/build/Release/ParvelBIM"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set. Starting the hub on a virtual display (Xvfb);" \
       "a picture of it will be saved to $screen_picture. Stop it with Ctrl+C." >&2
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" --on-virtual-display "$hub"
fi
exec "$hub"
