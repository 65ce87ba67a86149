#!/usr/bin/env bash
# The Windows distribution as a user meets it, under Wine on the current X display: unpacked from
# its zip into a fresh 64-bit Wine prefix whose machine registry marks three catalogued modules as
# installed (and names a fourth whose program is missing), the hub is driven with xdotool: from the
# keyboard, and by its tray icon.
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

# The rows are sorted by name: "Балка", "ПАРВЕЛ Каркас", "Сортамент". Chosen from the keyboard, so
# that no font decides where a row lies: the focus starts in the installed tabs, Tab takes it to the
# list, Home and Down make the second row current, and Enter starts ParvelFrame.exe as a double-click
# does, once and without arguments.
xdotool windowfocus --sync "$window"
xdotool key Tab Home Down Return
within 10 test -s "$machine/ParvelFrame.exe.log" || fail "Enter on the second row did not start ParvelFrame.exe"
[ "$(cat "$machine/ParvelFrame.exe.log")" = "started 0" ] || fail "ParvelFrame.exe logged '$(cat "$machine/ParvelFrame.exe.log")'"
[ "$(ls "$machine"/*.log)" = "$machine/ParvelFrame.exe.log" ] || fail "another module started"
pass "Enter on the installed list starts the module"

# The tray icon sits in the first square slot of Wine's own tray window. Its menu holds, from top to
# bottom, show/hide, start at log-on and exit, with separators between them that the keyboard skips.
menu_window() {
  xdotool search --onlyvisible --name '^ParvelBIM$' 2>/dev/null | head -n 1
}
menu_open() {
  [ -n "$(menu_window)" ]
}
menu_closed() {
  [ -z "$(menu_window)" ]
}
# Opens the tray menu and chooses its entry given by number, from the keyboard.
tray_entry() {
  local entry=$1 tray WINDOW X Y WIDTH HEIGHT SCREEN
  tray=$(xdotool search --name '^Wine System Tray$' | head -n 1)
  [ -n "$tray" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$tray")"
  xdotool mousemove --sync --window "$tray" $((HEIGHT / 2)) $((HEIGHT / 2)) click 3
  within 10 menu_open || return 1
  xdotool key $(printf 'Down %.0s' $(seq "$entry")) Return
  within 10 menu_closed
}
# Chooses a tray entry until the check holds, at most twice: on a busy machine Wine now and then
# loses a click on its tray. The hub's reaction is what is checked, each time.
choose() {
  local entry=$1 seconds=$2
  shift 2
  for _ in 1 2; do
    tray_entry "$entry" || true
    within "$seconds" "$@" && return 0
  done
  return 1
}
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
run_value_is() {
  [ "$(wine reg query "$run_key" /v ParvelBIM 2>/dev/null | tr -d '\r' | sed -n 's/^ *ParvelBIM *REG_SZ *//p')" = "$1" ]
}
expected="\"$(winepath -w "$hub")\""
choose 2 10 run_value_is "$expected" || fail "the Run value after switching on is not $expected"
choose 2 10 run_value_is "" || fail "the Run value is still there after switching off"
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
choose 3 30 hub_ended || fail "the hub did not quit"
status=0
wait "$hub_pid" || status=$?
hub_pid=
[ "$status" -eq 0 ] || fail "the hub exited with $status"
stored=$(wine reg query "$settings" 2>/dev/null | tr -d '\r')
favorites=$(sed -n 's/^ *favoriteIds *REG_MULTI_SZ *//p' <<<"$stored")
[ "$favorites" = "$all_favorites" ] || fail "stored favorites '$favorites': the catalog's modules not listed lost their marks"
grep -q '^ *geometry *REG_BINARY *[0-9A-F]' <<<"$stored" || fail "no geometry stored"
grep -q '^ *windowState *REG_BINARY *[0-9A-F]' <<<"$stored" || fail "no window state stored"
grep -q '^ *checkUpdates *REG_SZ *false$' <<<"$stored" || fail "checkUpdates not kept"
[ ! -e "$temp/ParvelBIM.lock" ] || fail "the lock was left behind"
[ "$(cat "$machine"/*.log)" = "started 0" ] || fail "modules started since: $(cat "$machine"/*.log)"
pass "it stored its settings on quitting, the marks of modules not listed kept"
