#!/usr/bin/env bash
# The Windows distribution as a user meets it, under Wine on the current X display: unpacked from
# its zip into a fresh 64-bit Wine prefix whose machine registry marks three catalogued modules as
# installed (and names a fourth whose program is missing), the hub is driven with xdotool.
# Usage: wine_smoke.sh ParvelBIM-win64.zip STAND_IN_MODULE.exe CATALOG.json
set -euo pipefail

zip=$1 stand_in=$2 catalog=$3
[ -f "$zip" ] || { echo "No $zip: scripts/build-windows.sh makes it." >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "Needs an X display (scripts/test-windows.sh starts Xvfb)." >&2; exit 1; }

work=$(mktemp -d)
hub_pid=
finish() {
  [ -z "$hub_pid" ] || kill "$hub_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
pass() {
  echo "PASS: $*"
}
# Retries a check for up to the given seconds: under Wine on a busy machine the hub can take a
# while to react.
within() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 5))); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
# The unpacked distribution has to find everything it needs beside itself.
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM
mkdir -p "$HOME"
wine wineboot -i >/dev/null 2>&1
wineserver -w

unzip -q "$zip" -d "$work/unpacked"
hub="$work/unpacked/ParvelBIM/ParvelBIM.exe"
[ -f "$hub" ] || fail "the zip holds no ParvelBIM/ParvelBIM.exe"

# The machine: stand-ins for one module of each family, one of them in the 32-bit registry branch.
machine="$work/machine"
mkdir -p "$machine"
for program in ParvelFrame ParvelBeam SmallProfiles; do
  cp "$stand_in" "$machine/$program.exe"
done
folder=$(winepath -w "$machine" | sed 's/\\/\\\\/g')
{
  printf '\xff\xfe'
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_LOCAL_MACHINE\SOFTWARE\Parvel-Dalvex\Parvel-III\Paths]' "\"Frame\"=\"$folder\"" "\"Steel\"=\"$folder\"" \
    '[HKEY_LOCAL_MACHINE\SOFTWARE\Parvel-Dalvex\Parvel-III\Frame]' '"Version"="3.00.3428"' \
    '[HKEY_LOCAL_MACHINE\SOFTWARE\Parvel-Dalvex\Parvel-III\Steel]' '"Version"="2.1.0"' \
    '[HKEY_LOCAL_MACHINE\SOFTWARE\Parvel-Dalvex\DAT\Paths]' "\"Beam\"=\"$folder\"" \
    '[HKEY_LOCAL_MACHINE\SOFTWARE\Parvel-Dalvex\DAT\Beam]' '"Version"="1.2.0"' \
    '[HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Parvel-Dalvex\SMALL\Paths]' "\"Profiles\"=\"$folder\"" \
    '[HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Parvel-Dalvex\SMALL\Profiles]' '"Version"="2.0.0"' \
    | iconv -f UTF-8 -t UTF-16LE
} > "$work/machine.reg"
wine reg import "$(winepath -w "$work/machine.reg")" >/dev/null 2>&1 || fail "reg import"

# Every catalogued module is a favorite: the hub keeps, when it quits, the favorites it listed, so
# the stored list tells exactly which modules it listed. No update check: this machine is offline.
settings='HKCU\Software\Parvel-Dalvex\ParvelBIM'
all_ids=$(python3 -c 'import json, sys
c = json.load(open(sys.argv[1]))
print("\\0".join(sorted(a["app_id"] for a in c["apps"] + c["additional_apps"])))' "$catalog")
wine reg add "$settings" /v favoriteIds /t REG_MULTI_SZ /d "$all_ids" /f >/dev/null 2>&1
wine reg add "$settings" /v checkUpdates /t REG_SZ /d false /f >/dev/null 2>&1

# Start: the window appears, and the lock lies in the user's temp folder, not the profile root.
! xdotool search --name '^ТИМ PARVEL$' >/dev/null 2>&1 || fail "another hub's window is on this display"
wine "$hub" >"$work/hub.log" 2>&1 &
hub_pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^ТИМ PARVEL$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || fail "the hub's window did not appear"
pass "the window appears"
# Wine's profile folder is named after the Unix user; its TEMP is <profile>\Temp.
profile="$WINEPREFIX/drive_c/users/$(id -un)"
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
