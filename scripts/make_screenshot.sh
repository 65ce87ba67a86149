#!/usr/bin/env bash
# Regenerates docs/screenshot.png: the hub on the demo machine of scripts/run.sh, on a virtual
# display, with fresh settings, after a click on the star of "ПАРВЕЛ Каркас" and one on its name.
# Needs the Release build (scripts/build.sh Release), Xvfb, ImageMagick, pngquant and xdotool
# (apt-get install xdotool; only this script uses it).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --on-virtual-display ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" --on-virtual-display
fi

work=$(mktemp -d)
hub_pid=
finish() {
  [ -z "$hub_pid" ] || kill "$hub_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
PARVELBIM_REGISTRY=$(python3 "$root/scripts/make_demo_registry.py" "$root/build/demo")
export PARVELBIM_REGISTRY

"$root/build/Release/ParvelBIM" &
hub_pid=$!
window=
for _ in $(seq 50); do
  window=$(xdotool search --name '^ТИМ PARVEL$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "The hub's window did not appear." >&2; exit 1; }
# Offline, the update downloads fail at once and the catalog's versions fill the available list.
sleep 3
# The second row of the installed list, "ПАРВЕЛ Каркас" (rows are sorted by name), at the window's
# first size: first its star, then its name, which shows its components.
xdotool mousemove --window "$window" 672 219 click 1
sleep 0.3
xdotool mousemove --window "$window" 300 219 click 1
# The pointer leaves the window, so no row is drawn hovered.
xdotool mousemove 1900 1060
sleep 1

import -window "$window" "png:$work/window.png"
pngquant --force --speed 1 --output "$root/docs/screenshot.png" 64 "$work/window.png"
echo "Wrote $root/docs/screenshot.png" >&2
