#!/usr/bin/env bash
# Cross-builds the hub for Windows (scripts/build-windows.sh), signed with a throwaway certificate,
# checks the signatures, and runs its test suite under Wine on a virtual display: a fresh 64-bit
# Wine prefix and a temporary home for every run, so neither the user's own Wine prefix nor their
# home is touched. A newer installer is built beside the tested one for the upgrade tests.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/Windows"

# A root and a code-signing certificate it issued, in a PKCS#12 file with a password in a file.
make_certificate() {
  local folder=$1
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=ParvelBIM throwaway root" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$folder/root.key" -out "$folder/root.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=Parvel-Dalvex throwaway signer" \
    -keyout "$folder/signer.key" -out "$folder/signer.csr" 2>/dev/null
  printf 'keyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$folder/signer.ext"
  openssl x509 -req -in "$folder/signer.csr" -CA "$folder/root.pem" -CAkey "$folder/root.key" -CAcreateserial \
    -days 2 -extfile "$folder/signer.ext" -out "$folder/signer.pem" 2>/dev/null
  openssl rand -hex 16 >"$folder/password"
  openssl pkcs12 -export -inkey "$folder/signer.key" -in "$folder/signer.pem" -certfile "$folder/root.pem" \
    -passout "file:$folder/password" -out "$folder/signer.pfx"
}

# Every file of the distribution and the installer verify against the root; a changed byte in the
# program or the installer does not.
check_signatures() {
  local root_pem=$1 msi=$2 file count=0
  for file in "$build"/dist/ParvelBIM/*.exe "$build"/dist/ParvelBIM/*.dll "$build"/dist/ParvelBIM/*/*.dll "$msi"; do
    osslsigncode verify -CAfile "$root_pem" -in "$file" >/dev/null 2>&1 ||
      { echo "FAIL: the signature of $file does not verify" >&2; return 1; }
    count=$((count + 1))
  done
  for file in "$build/dist/ParvelBIM/ParvelBIM.exe" "$msi"; do
    cp "$file" "$file.changed"
    python3 -c 'import os, sys
with open(sys.argv[1], "r+b") as f:
    f.seek(os.path.getsize(sys.argv[1]) // 2)
    byte = f.read(1)
    f.seek(-1, 1)
    f.write(bytes([byte[0] ^ 0xff]))' "$file.changed"
    if osslsigncode verify -CAfile "$root_pem" -in "$file.changed" >/dev/null 2>&1; then
      echo "FAIL: $file with a changed byte still verifies" >&2
      return 1
    fi
    rm "$file.changed"
  done
  echo "== $count signatures verify; a changed byte in the program or the installer fails" >&2
}

if [ "${1:-}" != --on-virtual-display ]; then
  # Wine first: the build's CTest files name it as the emulator that runs the test programs.
  bash "$root/scripts/setup.sh" wine wine64 xvfb xauth xdotool unzip python3 openssl osslsigncode msitools \
    python3-jsonschema fonts-dejavu-core
  # The official CycloneDX schemas, which the check of the bill of materials validates against.
  command -v npm >/dev/null || bash "$root/scripts/setup.sh" npm
  source "$root/scripts/cache.sh"
  fetch_schemas() { # FOLDER
    (cd "$1" && npm pack --silent --cache "$1/npm" "@cyclonedx/cyclonedx-library@$cyclonedx_library" >/dev/null &&
      tar -xzf "cyclonedx-cyclonedx-library-$cyclonedx_library.tgz" package/res/schema &&
      rm -rf npm ./*.tgz)
  }
  cyclonedx_library=10.5.1
  PARVEL_CYCLONEDX_SCHEMAS=$(cache_folder "cyclonedx-library-$cyclonedx_library" fetch_schemas)/package/res/schema
  export PARVEL_CYCLONEDX_SCHEMAS
  bash "$root/scripts/build-windows.sh"
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  # This unsigned build is the earlier build of the same version for the rebuild test; the signed
  # one below differs from it in every signed file.
  mkdir -p "$build/earlier"
  cp "$build/ParvelBIM-$version-x64.msi" "$build/earlier/"
  # The newer installer for the upgrade tests: the same build with the next patch version, which
  # only links the program again.
  PARVEL_VERSION="${version%.*}.$((${version##*.} + 1))" bash "$root/scripts/build-windows.sh"
  signing=$(mktemp -d)
  make_certificate "$signing"
  PARVEL_SIGN_PFX="$signing/signer.pfx" PARVEL_SIGN_PASSWORD_FILE="$signing/password" bash "$root/scripts/build-windows.sh"
  status=0
  check_signatures "$signing/root.pem" "$build/ParvelBIM-$version-x64.msi" || status=$?
  rm -rf "$signing"
  [ "$status" -eq 0 ] || exit "$status"
  exec xvfb-run -a -s "-noreset -screen 0 1920x1080x24" bash "$0" --on-virtual-display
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
# The window's font, Calibri, comes with Windows; Wine has none and takes a font of far taller
# lines for it (69 pixels at 16). DejaVu Sans stands in, as it does for the Linux tests.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Calibri /t REG_SZ /d 'DejaVu Sans' /f >/dev/null 2>&1
wineserver -w
echo "== Wine prefix made in $((SECONDS - start)) s" >&2

cd "$root/build/Windows"
status=0
# The test programs take turns in this prefix; the Wine scripts, each in a prefix and on a display of
# its own, run beside them.
ctest -j"$(nproc)" --output-on-failure || status=$?
echo "== Windows tests under Wine: $((SECONDS - start)) s" >&2
exit "$status"
