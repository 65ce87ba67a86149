#!/usr/bin/env bash
# The Windows distribution as a user meets it, under Wine on the current X display: unpacked from
# its zip into a fresh 64-bit Wine prefix whose machine registry marks three catalogued modules as
# installed (and names a fourth whose program is missing), the hub is driven with xdotool.
# Usage: wine_smoke.sh ParvelBIM-win64.zip STAND_IN_MODULE.exe CATALOG.json
set -euo pipefail

zip=$1 stand_in=$2 catalog=$3
[ -f "$zip" ] || { echo "No $zip: scripts/build-windows.sh makes it." >&2; exit 1; }
source "$(dirname "$0")/wine_lib.sh"

unzip -q "$zip" -d "$work/unpacked"
hub="$work/unpacked/ParvelBIM/ParvelBIM.exe"
[ -f "$hub" ] || fail "the zip holds no ParvelBIM/ParvelBIM.exe"

make_machine "$stand_in"
machine="$work/machine"
# No update check: this machine is offline.
mark_all_favorite "$catalog"
wine reg add "$settings" /v checkUpdates /t REG_SZ /d false /f >/dev/null 2>&1

# Start: the window appears, and the lock lies in the user's temp folder, not the profile root.
start_hub "$hub"
window=$(xdotool search --onlyvisible --name '^ТИМ PARVEL$' | head -n 1)
pass "the window appears"
# Wine's TEMP is <profile>\Temp.
temp="$profile/Temp"
locks=$(find "$WINEPREFIX/drive_c" -name ParvelBIM.lock)
[ "$locks" = "$temp/ParvelBIM.lock" ] || fail "locks found: '$locks', expected only $temp/ParvelBIM.lock"
pass "the single-instance lock is in the user's temp folder"

# The rows are sorted by name: "Балка", "ПАРВЕЛ Каркас", "Сортамент". A double-click on the name
# of the second, at the window's first size, starts ParvelFrame.exe once, without arguments.
# A first click selects the row and gives the window the focus; then the double-click.
sleep 2
xdotool mousemove --window "$window" 250 352 click 1
sleep 1
xdotool click --repeat 2 --delay 80 1
within 10 test -f "$machine/ParvelFrame.exe.log" || true
sleep 1
[ "$(cat "$machine/ParvelFrame.exe.log" 2>/dev/null)" = "started 0" ] || fail "the double-click did not start ParvelFrame.exe once"
[ "$(ls "$machine"/*.log)" = "$machine/ParvelFrame.exe.log" ] || fail "another module started"
pass "a double-click starts the module"

# The tray icon sits in Wine's own tray window. Its menu holds, from top to bottom, show/hide, a
# separator, start at log-on, a separator and exit; an entry is pointed at at its share of the height.
menu_window() {
  xdotool search --onlyvisible --name '^ParvelBIM$' 2>/dev/null | head -n 1
}
menu_open() {
  [ -n "$(menu_window)" ]
}
menu_closed() {
  [ -z "$(menu_window)" ]
}
# Opens the tray menu and clicks the entry at the given share of its height.
tray_entry() {
  local percent=$1 tray menu place last=
  tray=$(xdotool search --name '^Wine System Tray$' | head -n 1)
  [ -n "$tray" ] || return 1
  xdotool mousemove --window "$tray" 10 10 click 3
  within 10 menu_open || return 1
  menu=$(menu_window)
  # Qt may still place the menu after mapping it: wait until it stays put, point at the entry so
  # that it is highlighted, then click.
  for _ in $(seq 20); do
    sleep 0.3
    place=$(xdotool getwindowgeometry --shell "$menu")
    [ "$place" = "$last" ] && break
    last=$place
  done
  eval "$place"
  xdotool mousemove --window "$menu" $((WIDTH / 2)) $((HEIGHT * percent / 100))
  sleep 0.5
  xdotool click 1
  within 10 menu_closed
}
# Chooses a tray entry until the check holds, at most twice: on a busy machine Wine now and then
# loses the pointer's way to the menu. The hub's reaction is what is checked, each time.
choose() {
  local percent=$1 seconds=$2
  shift 2
  for _ in 1 2; do
    tray_entry "$percent" || true
    within "$seconds" "$@" && return 0
  done
  return 1
}
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
run_value_is() {
  [ "$(wine reg query "$run_key" /v ParvelBIM 2>/dev/null | tr -d '\r' | sed -n 's/^ *ParvelBIM *REG_SZ *//p')" = "$1" ]
}
expected="\"$(winepath -w "$hub")\""
choose 50 10 run_value_is "$expected" || fail "the Run value after switching on is not $expected"
choose 50 10 run_value_is "" || fail "the Run value is still there after switching off"
pass "the tray entry writes and removes the Run value"

# A second start exits with 0 after about a second; the first keeps running.
start=$(date +%s%N)
status=0
wine "$hub" >/dev/null 2>&1 || status=$?
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$status" -eq 0 ] || fail "the second start exited with $status"
[ "$elapsed" -ge 1000 ] && [ "$elapsed" -lt 6000 ] || fail "the second start took $elapsed ms"
kill -0 "$hub_pid" || fail "the first hub ended"
pass "a second start exits with 0 after $elapsed ms"

# Quitting through the tray stores the settings in the registry. Wine takes a few seconds to tear
# a Windows process down, longer on a busy machine.
hub_ended() {
  ! kill -0 "$hub_pid" 2>/dev/null
}
choose 85 30 hub_ended || fail "the hub did not quit"
status=0
wait "$hub_pid" || status=$?
hub_pid=
[ "$status" -eq 0 ] || fail "the hub exited with $status"
stored=$(wine reg query "$settings" 2>/dev/null | tr -d '\r')
favorites=$(sed -n 's/^ *favoriteIds *REG_MULTI_SZ *//p' <<<"$stored")
[ "$favorites" = 'beam\0frame\0profiles' ] || fail "stored favorites '$favorites': the hub did not list exactly beam, frame and profiles"
grep -q '^ *geometry *REG_BINARY *[0-9A-F]' <<<"$stored" || fail "no geometry stored"
grep -q '^ *windowState *REG_BINARY *[0-9A-F]' <<<"$stored" || fail "no window state stored"
grep -q '^ *checkUpdates *REG_SZ *false$' <<<"$stored" || fail "checkUpdates not kept"
[ ! -e "$temp/ParvelBIM.lock" ] || fail "the lock was left behind"
pass "it listed exactly the registry's modules and stored its settings on quitting"
