#!/usr/bin/env bash
# The Windows installer as an IT department and a user meet it, under Wine on the current X display,
# one scenario per run in a fresh 64-bit prefix:
#   install    silent install; the installed hub lists the modules of an imported .reg and stores
#              its settings when the session ends
#   upgrade    the newer package replaces the older one; a silent uninstall removes everything
#   rebuild    a rebuild of the same version replaces the earlier build: one entry, its files
#   folder     an upgrade keeps the folder the administrator chose with INSTALLDIR; one given
#              again wins over it
#   running    a running hub ends on the Restart Manager's messages, its settings stored, and
#              the upgrade that follows replaces its files
#   downgrade  the older package is refused where the newer one is installed
#   https      the catalog comes over HTTPS from a server whose root the machine's store trusts,
#              not from one it does not trust
#   proxy      the catalog comes through the proxy of the user's Internet Settings, which sees the
#              hub's own User-Agent; a proxy that keeps asking for an NTLM sign-in to a tunnel
#              is given up, with the reason "proxy authentication failed"
# Usage: wine_deploy.sh SCENARIO ParvelBIM-<version>-x64.msi STAND_IN_MODULE.exe CATALOG.json CLOSE_APP_SENDER.exe
# The newer package is the one of the highest version beside the one given; the earlier build of
# the same version lies in earlier/ beside it (both made by scripts/test-windows.sh).
set -euo pipefail

scenario=$1 older=$2 stand_in=$3 catalog=$4 close_app_sender=$5
newer=$(find "$(dirname "$older")" -maxdepth 1 -name 'ParvelBIM-*-x64.msi' | sort -V | tail -n 1)
[ -f "$older" ] || { echo "No $older: scripts/build-windows.sh makes it." >&2; exit 1; }
[ "$newer" != "$older" ] || { echo "No newer package beside $older: scripts/test-windows.sh builds one." >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_lib.sh"

folder="$WINEPREFIX/drive_c/Program Files/Parvel-Dalvex/ParvelBIM"
hub="$folder/ParvelBIM.exe"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

msiexec() {
  wine msiexec "$@" >/dev/null 2>&1
}
# Installs the package given, with any further properties given (NAME=value).
install() {
  local msi=$1
  shift
  msiexec /i "$(winepath -w "$msi")" /qn "$@"
}
# The registry keys of the hub's entries in Programs and Features, one a line.
entries() {
  wine reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ { key = $0; next } /DisplayName +REG_SZ +ParvelBIM$/ { print key }'
}
entry_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
version_of() {
  basename "$1" | sed 's/^ParvelBIM-\(.*\)-x64\.msi$/\1/'
}
# The program a package holds, to compare with the installed one.
packed_program() {
  local into="$work/extracted-$(echo "$1" | md5sum | cut -c1-8)"
  [ -d "$into" ] || msiextract -C "$into" "$1" >/dev/null
  find "$into" -name ParvelBIM.exe
}
shortcuts() {
  find "$WINEPREFIX/drive_c" -iname 'ParvelBIM.lnk'
}
# Exactly one entry, for the package given, and its program in place (in the folder given, by
# default the standard one).
check_installed() {
  local msi=$1 into=${2:-$folder} version key
  version=$(version_of "$msi")
  [ "$(entries | wc -l)" -eq 1 ] || fail "entries in Programs and Features: $(entries | tr '\n' ' ')"
  key=$(entries)
  [ "$(entry_value "$key" DisplayVersion)" = "$version" ] || fail "the entry is not of version $version"
  cmp -s "$into/ParvelBIM.exe" "$(packed_program "$msi")" || fail "the installed program is not the one of $msi"
}

# Internet Settings' binary value as Internet Options writes it: version, a counter that tells a
# new setting from the one before, flags (direct and proxy), the served port's proxy on 127.0.0.1,
# no exceptions, no configuration script.
use_proxy() {
  local counter=$1 connection
  connection=$(python3 -c 'import struct, sys
proxy = ("127.0.0.1:" + sys.argv[2]).encode()
value = struct.pack("<III", 0x46, int(sys.argv[1]), 3) + struct.pack("<I", len(proxy)) + proxy + struct.pack("<II", 0, 0) + bytes(32)
print(",".join("%02x" % b for b in value))' "$counter" "$port")
  printf '%s\n' '[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections]' \
    "\"DefaultConnectionSettings\"=hex:$connection" | import_reg
}

case $scenario in
install)
  start=$SECONDS
  install "$older" || fail "the silent install exited with $?"
  pass "silent install in $((SECONDS - start)) s"
  for file in ParvelBIM.exe Qt5Core.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll translations/qtbase_ru.qm; do
    [ -f "$folder/$file" ] || fail "no $file in $folder"
  done
  [ -n "$(shortcuts)" ] || fail "no Start-menu shortcut"
  check_installed "$older"
  # The notices and licence texts of what ships beside the program, and the bill of materials,
  # whose hashes the installed files match.
  bom="ParvelBIM-$(version_of "$older")-x64.cdx.json"
  for file in NOTICE.txt licenses/qtbase/LICENSE.LGPL3 licenses/qtbase/debian-copyright \
    licenses/gcc-mingw-w64/copyright licenses/mingw-w64/copyright "$bom"; do
    [ -f "$folder/$file" ] || fail "no $file in $folder"
  done
  cmp -s "$folder/$bom" "$(dirname "$older")/$bom" || fail "the installed $bom is not the one beside the installer"
  unlisted=$(python3 - "$folder" "$bom" <<'CHECK'
import hashlib, json, pathlib, sys
folder = pathlib.Path(sys.argv[1])
def walk(components):
    for c in components:
        yield c
        yield from walk(c.get("components", []))
listed = {c["name"]: c["hashes"][0]["content"] for c in walk(json.loads((folder / sys.argv[2]).read_text())["components"])
          if c["type"] == "file"}
for path in sorted(p for p in folder.rglob("*") if p.is_file() and p.name != sys.argv[2]):
    name = path.relative_to(folder).as_posix()
    if listed.get(name) != hashlib.sha256(path.read_bytes()).hexdigest():
        print(name)
CHECK
)
  [ -z "$unlisted" ] || fail "installed files not in the bill of materials with their hash: $unlisted"
  pass "notices, licence texts and the bill of materials installed; every installed file listed with its hash"
  key=$(entries)
  [ "$(entry_value "$key" Publisher)" = Parvel-Dalvex ] || fail "publisher"
  [ "$(entry_value "$key" HelpLink)" = https://parvel-dalvex.example/support ] || fail "help link"
  [ "$(entry_value "$key" URLInfoAbout)" = https://parvel-dalvex.example/ ] || fail "about link"
  [ "$(entry_value "$key" InstallLocation)" = 'C:\Program Files\Parvel-Dalvex\ParvelBIM\' ] ||
    fail "install location '$(entry_value "$key" InstallLocation)'"
  # The icon of an installed package comes from the installer's own record of the product.
  icon=$(wine reg query 'HKLM\Software\Classes\Installer\Products' /s 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *ProductIcon *REG_SZ *//p')
  [ -n "$icon" ] && [ -f "$(winepath -u "$icon" 2>/dev/null)" ] || fail "no icon: '$icon'"
  pass "files, shortcut and the entry with publisher, version, links, location and icon"

  make_machine "$stand_in"
  mark_all_favorite "$catalog"
  wine reg add "$settings" /v checkUpdates /t REG_SZ /d false /f >/dev/null 2>&1
  start_hub "$hub"
  pass "the installed hub's window appears"
  # Nothing stored the geometry before: the end of the session has to.
  before=$(stored_settings)
  ! grep -q '^ *geometry ' <<<"$before" || fail "geometry stored before the end of the session"
  end_session
  stored=$(stored_settings)
  favorites=$(sed -n 's/^ *favoriteIds *REG_MULTI_SZ *//p' <<<"$stored")
  [ "$favorites" = "$all_favorites" ] || fail "stored favorites '$favorites': the modules not listed lost their marks"
  grep -q '^ *geometry *REG_BINARY *[0-9A-F]' <<<"$stored" || fail "no geometry stored at the end of the session"
  grep -q '^ *windowState *REG_BINARY *[0-9A-F]' <<<"$stored" || fail "no window state stored at the end of the session"
  pass "it stored its settings when the session ended, the marks of modules not listed kept"
  ;;
upgrade)
  install "$older" || fail "installing $(version_of "$older") exited with $?"
  check_installed "$older"
  install "$newer" || fail "the upgrade exited with $?"
  check_installed "$newer"
  pass "the newer package replaced the older one: one entry, its files"
  product=$(entries | sed 's/.*\\//')
  msiexec /x "$product" /qn || fail "the silent uninstall exited with $?"
  [ -z "$(entries)" ] || fail "the entry is left"
  [ ! -e "$folder" ] || fail "files are left: $(find "$folder" | head -n 3 | tr '\n' ' ')"
  [ -z "$(shortcuts)" ] || fail "the shortcut is left"
  ! wine reg query 'HKLM\Software\Parvel-Dalvex\ParvelBIM' /v InstallDir >/dev/null 2>&1 || fail "the folder is still remembered"
  pass "the silent uninstall removed files, shortcut, entry and the remembered folder"
  ;;
rebuild)
  earlier="$(dirname "$older")/earlier/$(basename "$older")"
  [ -f "$earlier" ] || fail "no earlier build $earlier: scripts/test-windows.sh keeps one"
  cmp -s "$(packed_program "$earlier")" "$(packed_program "$older")" &&
    fail "the two builds hold the same program: the test could not tell them apart"
  install "$earlier" || fail "installing the earlier build exited with $?"
  check_installed "$earlier"
  install "$older" || fail "installing the rebuild exited with $?"
  check_installed "$older"
  pass "the rebuild of $(version_of "$older") replaced the earlier build: one entry, its program"
  ;;
folder)
  # A folder of the administrator's choice, with a blank and a non-ASCII name.
  chosen_windows='C:\Программы\Parvel BIM\'
  chosen="$WINEPREFIX/drive_c/Программы/Parvel BIM"
  earlier="$(dirname "$older")/earlier/$(basename "$older")"
  [ -f "$earlier" ] || fail "no earlier build $earlier: scripts/test-windows.sh keeps one"
  install "$earlier" 'INSTALLDIR=C:\Parvel\' || fail "installing into C:\Parvel exited with $?"
  check_installed "$earlier" "$WINEPREFIX/drive_c/Parvel"
  [ ! -e "$folder" ] || fail "files in the standard folder as well"
  # The rebuild of the same version, into another folder: the one given wins over the remembered one.
  LC_ALL=C.UTF-8 install "$older" "INSTALLDIR=$chosen_windows" || fail "installing into the chosen folder exited with $?"
  check_installed "$older" "$chosen"
  [ ! -e "$WINEPREFIX/drive_c/Parvel/ParvelBIM.exe" ] || fail "the program is left in the folder given before"
  install "$newer" || fail "the upgrade exited with $?"
  check_installed "$newer" "$chosen"
  [ ! -e "$folder" ] || fail "the upgrade went to the standard folder"
  # reg query prints in the console's code page; an export keeps the name whole.
  wine reg export "$(entries)" "$(winepath -w "$work/entry.reg")" /y >/dev/null 2>&1
  location=$(iconv -f UTF-16LE -t UTF-8 "$work/entry.reg" | tr -d '\r' | sed -n 's/^"InstallLocation"="\(.*\)"$/\1/p')
  [ "$location" = "${chosen_windows//\\/\\\\}" ] || fail "install location '$location'"
  pass "a folder given with INSTALLDIR wins over the remembered one, and the upgrade kept it"
  ;;
running)
  install "$older" || fail "the silent install exited with $?"
  wine reg add "$settings" /v checkUpdates /t REG_SZ /d false /f >/dev/null 2>&1
  start_hub "$hub"
  lock="$profile/Temp/ParvelBIM.lock"
  [ -f "$lock" ] || fail "no lock at $lock while the hub runs"
  ! grep -q '^ *geometry ' <<<"$(stored_settings)" || fail "geometry stored before the hub was asked to close"
  # What the Restart Manager sends before an installer replaces files in use.
  answer=$(wine "$close_app_sender" ParvelBIM.exe 2>/dev/null | tr -d '\r') || fail "the hub refused to close: $answer"
  within 30 hub_ended || fail "the hub outlived the Restart Manager's messages ($answer)"
  wait "$hub_pid" || true
  hub_pid=
  grep -q '^ *geometry *REG_BINARY *[0-9A-F]' <<<"$(stored_settings)" || fail "no geometry stored when the hub closed"
  [ ! -e "$lock" ] || fail "the lock is left"
  pass "the hub ended on the Restart Manager's messages ($answer): settings stored, lock released"
  install "$newer" || fail "the upgrade after the hub closed exited with $?"
  check_installed "$newer"
  pass "the upgrade that followed replaced the hub's files"
  ;;
downgrade)
  install "$newer" || fail "installing $(version_of "$newer") exited with $?"
  status=0
  install "$older" || status=$?
  # msiexec's 1603 keeps its low byte in a shell.
  [ "$status" -eq 67 ] || fail "installing the older package exited with $status, not 1603"
  check_installed "$newer"
  pass "the older package is refused and the newer one stays"
  ;;
https | proxy)
  install "$older" || fail "the silent install exited with $?"
  # The catalog is stored where Qt keeps a program's local data on Windows.
  cache="$profile/AppData/Local/Parvel-Dalvex/ParvelBIM/info.json"
  mkdir -p "$(dirname "$cache")"
  # A catalog naming the given link, as the hub has it; the one served differs in its header.
  seed() {
    python3 -c 'import json, sys
c = json.load(open(sys.argv[1]))
c["json_link"] = sys.argv[2]
json.dump(c, open(sys.argv[3], "w"), ensure_ascii=False)' "$catalog" "$1" "$cache"
  }
  python3 -c 'import json, sys
c = json.load(open(sys.argv[1]))
c["header"] = "served"
json.dump(c, open(sys.argv[2], "w"), ensure_ascii=False)' "$catalog" "$work/served.json"
  # Starts the loopback server with the arguments given; its port goes to the variable port.
  serve() {
    local log=$1
    shift
    python3 "$here/loopback_server.py" "$@" "$work/served.json" "$log" >"$log.port" &
    helpers+=($!)
    within 10 test -s "$log.port" || fail "the loopback server did not start"
    port=$(cat "$log.port")
  }
  served() {
    grep -q '"header": "served"' "$cache"
  }
  ;;&
https)
  # Two throwaway roots, each with a certificate for 127.0.0.1; the machine's store trusts one.
  for name in trusted untrusted; do
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=ParvelBIM test root $name" \
      -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign \
      -keyout "$work/$name-root.key" -out "$work/$name-root.pem" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout "$work/$name.key" -out "$work/$name.csr" 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' >"$work/$name.ext"
    openssl x509 -req -in "$work/$name.csr" -CA "$work/$name-root.pem" -CAkey "$work/$name-root.key" \
      -CAcreateserial -days 2 -extfile "$work/$name.ext" -out "$work/$name.pem" 2>/dev/null
  done
  openssl x509 -in "$work/trusted-root.pem" -outform DER -out "$work/trusted-root.der"
  thumbprint=$(openssl x509 -in "$work/trusted-root.pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
  # The store's Blob: the property "encoded certificate" (0x20, encoding 1, length) and the DER bytes.
  blob=$(python3 -c 'import struct, sys
der = open(sys.argv[1], "rb").read()
print(",".join("%02x" % b for b in struct.pack("<III", 0x20, 1, len(der)) + der))' "$work/trusted-root.der")
  printf '%s\n' "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$thumbprint]" \
    "\"Blob\"=hex:$blob" | import_reg

  serve "$work/trusted.log" https "$work/trusted.pem" "$work/trusted.key"
  seed "https://127.0.0.1:$port/hub/info.json"
  start_hub "$hub"
  within 30 served || fail "the catalog was not stored from the server the machine trusts: $(cat "$work/trusted.log" 2>/dev/null)"
  pass "the catalog came over HTTPS from the server the machine trusts"
  end_session

  serve "$work/untrusted.log" https "$work/untrusted.pem" "$work/untrusted.key"
  seed "https://127.0.0.1:$port/hub/info.json"
  start_hub "$hub"
  # The connection ends, refused in the handshake or closed after it: any request would have come by then.
  within 30 grep -qE '^(refused|closed)' "$work/untrusted.log" 2>/dev/null || fail "the hub did not reach the untrusted server"
  ! grep -q '^served' "$work/untrusted.log" || fail "the untrusted server was asked for the catalog"
  ! served || fail "a catalog from the untrusted server was stored"
  pass "nothing was taken from the server the machine does not trust"
  ;;
proxy)
  serve "$work/proxy.log" proxy
  use_proxy 1
  # A host no resolver knows: only the proxy can fetch it.
  seed "http://catalog.parvel-dalvex.invalid/hub/info.json"
  start_hub "$hub"
  within 30 served || fail "the catalog did not come through the proxy: $(cat "$work/proxy.log" 2>/dev/null)"
  grep -q '^served http://catalog.parvel-dalvex.invalid/hub/info.json$' "$work/proxy.log" || fail "the proxy saw: $(cat "$work/proxy.log")"
  pass "the catalog came through the proxy of the Internet Settings"
  agent=$(sed -n 's/^agent //p' "$work/proxy.log" | head -n 1)
  grep -Eq "^ParvelBIM/$(version_of "$older") \(Windows NT [0-9]+\.[0-9]+; x64\)$" <<<"$agent" ||
    fail "the proxy saw the User-Agent '$agent'"
  pass "the proxy saw the hub's own User-Agent: $agent"
  end_session

  # A proxy that answers every CONNECT with 407 and NTLM, on a connection it keeps open.
  serve "$work/ntlm.log" proxy-ntlm
  use_proxy 2
  seed "https://catalog.parvel-dalvex.invalid/hub/info.json"
  # The hub's reasons come in Wine's seh channel.
  WINEDEBUG=warn+seh start_hub "$hub"
  within 30 grep -q 'Download of https://catalog.parvel-dalvex.invalid/hub/info.json failed: proxy authentication failed' \
    "$work/hub.log" || fail "no proxy authentication reason: $(grep -a parvel "$work/hub.log" | head -n 3)"
  count_connects() {
    grep -c '^connect catalog.parvel-dalvex.invalid:443$' "$work/ntlm.log" || true
  }
  # The hub's own sign-in with the user's account: a few CONNECTs, and none after the reason.
  connects=$(count_connects)
  sleep 2
  [ "$(count_connects)" -eq "$connects" ] || fail "CONNECTs went on after the download ended"
  [ "$connects" -le 4 ] || fail "$connects CONNECTs for one download"
  end_session
  pass "the proxy that kept asking was given up: $connects CONNECTs, reason 'proxy authentication failed'"
  ;;
*)
  fail "no scenario $scenario"
  ;;
esac
