# What the Wine tests share (sourced): a fresh 64-bit prefix, home and virtual X display of their
# own, checks that retry, and a machine whose registry marks stand-ins of three catalogued modules
# as installed. Tests that source it may run side by side.

work=$(mktemp -d)
hub_pid=
# Other processes the test starts, ended with it.
helpers=()
finish() {
  [ -z "$hub_pid" ] || kill "$hub_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  for pid in "${helpers[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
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
# Retries a check until it holds or the given seconds have passed: under Wine on a busy machine the
# hub can take a while to react, and a check itself (a Wine program) a while to run.
within() {
  local deadline=$((${EPOCHREALTIME/./} + $1 * 1000000))
  shift
  until "$@"; do
    [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# Xvfb picks a free display and writes its number to the given descriptor once it accepts clients;
# -noreset keeps it from resetting, and dropping a program still connecting, when its last client leaves.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1080x24 3>"$work/display" >/dev/null 2>&1 &
helpers+=($!)
within 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
# No menu entries for the programs of this prefix; no tablet support, whose hidden window in every
# Qt program answers Windows' question whether the session may end with no.
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;wintab32=d"
# What the hub needs has to lie beside it.
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM
mkdir -p "$HOME"
wine wineboot -i >/dev/null 2>&1
wineserver -w

settings='HKCU\Software\Parvel-Dalvex\ParvelBIM'
# Wine's profile folder is named after the Unix user.
profile="$WINEPREFIX/drive_c/users/$(id -un)"

# Imports a .reg file given as UTF-8 lines on standard input.
import_reg() {
  local file="$work/import-$RANDOM.reg"
  { printf '\xff\xfe'; printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' | iconv -f UTF-8 -t UTF-16LE
    sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16LE; } >"$file"
  wine reg import "$(winepath -w "$file")" >/dev/null 2>&1
}

# The machine: stand-ins (the program given) for one module of each family, one of them in the
# 32-bit registry branch. The catalog's modules beam, frame and profiles are then installed.
make_machine() {
  local stand_in=$1 machine="$work/machine" folder program
  mkdir -p "$machine"
  for program in ParvelFrame ParvelBeam SmallProfiles; do
    cp "$stand_in" "$machine/$program.exe"
  done
  folder=$(winepath -w "$machine" | sed 's/\\/\\\\/g')
  printf '%s\n' \
    '[HKEY_LOCAL_MACHINE\SOFTWARE\Parvel-Dalvex\Parvel-III\Paths]' "\"Frame\"=\"$folder\"" "\"Steel\"=\"$folder\"" \
    '[HKEY_LOCAL_MACHINE\SOFTWARE\Parvel-Dalvex\Parvel-III\Frame]' '"Version"="3.00.3428"' \
    '[HKEY_LOCAL_MACHINE\SOFTWARE\Parvel-Dalvex\Parvel-III\Steel]' '"Version"="2.1.0"' \
    '[HKEY_LOCAL_MACHINE\SOFTWARE\Parvel-Dalvex\DAT\Paths]' "\"Beam\"=\"$folder\"" \
    '[HKEY_LOCAL_MACHINE\SOFTWARE\Parvel-Dalvex\DAT\Beam]' '"Version"="1.2.0"' \
    '[HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Parvel-Dalvex\SMALL\Paths]' "\"Profiles\"=\"$folder\"" \
    '[HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Parvel-Dalvex\SMALL\Profiles]' '"Version"="2.0.0"' | import_reg
}

# Every module of the catalog given as a favorite, as `reg query` shows them in all_favorites: the
# hub lists only the installed ones, and when it stores its settings it must lose none of the others.
mark_all_favorite() {
  all_favorites=$(python3 -c 'import json, sys
c = json.load(open(sys.argv[1]))
print("\\0".join(sorted(a["app_id"] for a in c["apps"] + c["additional_apps"])))' "$1")
  wine reg add "$settings" /v favoriteIds /t REG_MULTI_SZ /d "$all_favorites" /f >/dev/null 2>&1
}

stored_settings() {
  wine reg query "$settings" 2>/dev/null | tr -d '\r'
}

# Starts the hub given (a Unix path) in the background and waits for its window.
start_hub() {
  ! xdotool search --name '^ТИМ PARVEL$' >/dev/null 2>&1 || fail "another hub's window is on this display"
  # In a shell of its own, which gives the shell's notice of a killed process (the end of a session
  # ends it so) to the log.
  (
    wine "$1"
    exit $?
  ) >"$work/hub.log" 2>&1 &
  hub_pid=$!
  # Shown once the catalog download has ended or stalled for a few seconds: on two cores busy with
  # other Wine tests that took over 20 s. A hub that ends is not waited for.
  within 60 window_or_end || true
  hub_window_shown || fail "the hub's window did not appear: $(hub_ended && echo "the hub ended; ")$(cat "$work/hub.log")"
}

hub_window_shown() {
  xdotool search --onlyvisible --name '^ТИМ PARVEL$' >/dev/null 2>&1
}

hub_ended() {
  ! kill -0 "$hub_pid" 2>/dev/null
}

window_or_end() {
  hub_window_shown || hub_ended
}

# Ends the hub as Windows does at log-off.
end_session() {
  wine wineboot --end-session --force >/dev/null 2>&1 || true
  within 30 hub_ended || fail "the hub outlived the end of the session"
  wait "$hub_pid" || true
  hub_pid=
}
