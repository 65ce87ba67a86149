#!/usr/bin/env bash
# Installs what is missing and cross-builds the hub for 64-bit Windows into build/Windows: the
# program, the tests and the benchmarks that apply, build/Windows/ParvelBIM-win64.zip, the
# distribution a Windows user unpacks and runs, and build/Windows/ParvelBIM-<version>-x64.msi, the
# installer an IT department deploys.
# PARVEL_VERSION=x.y.z builds that version instead of the project's own. PARVEL_SIGN_PFX names a
# PKCS#12 file to sign the program, its DLLs and the installer with (its password in the file
# PARVEL_SIGN_PASSWORD_FILE, a timestamp server in PARVEL_SIGN_TIMESTAMP_URL, both optional).
# Qt for Windows is the prefix named by PARVEL_QT_WIN64, else a prebuilt archive from ../shared/toolkits
# unpacked under ~/.cache/parvelbim, else built from Debian's qtbase source (45-60 minutes on 2 cores).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/Windows"
mingw=x86_64-w64-mingw32

bash "$root/scripts/setup.sh" dpkg-dev cmake ninja-build g++-mingw-w64-x86-64-posix qttranslations5-l10n xz-utils zip wixl osslsigncode \
  libwine

# Qt for Windows: the archive our recipe (scripts/build-qt-win64.sh) makes, once its prebuilt with
# the .sha256 it writes beside it is in ../shared/toolkits, else Debian 13's Qt as the shared recipe
# builds it, else a build from source by our recipe. Each archive is unpacked into a cache folder of
# its own name, so a machine that unpacked another Qt before does not go on building against it.
source "$root/scripts/cache.sh"
toolkits="$root/../shared/toolkits"
qt_patched=qt5-win64-5.15.15-deb13u1-parvel1-mingw-w64.tar.xz
qt_debian=qt5-win64-5.15.15-deb13u1-mingw-w64.tar.xz
qt_debian_sha256=ff8eb94c726712d1350d1763f26eedb30942639dca63a006e0b650e50928f4d3
unpack_qt() { # ARCHIVE SHA256 FOLDER
  echo "$2  $1" | sha256sum --check --quiet
  tar -xJf "$1" -C "$3"
}
build_qt() { # FOLDER
  echo "No prebuilt Qt for Windows in $toolkits: building it from source (45-60 minutes)." >&2
  bash "$root/scripts/build-qt-win64.sh" "$1/work" 2
  tar -xJf "$1/work/$qt_patched" -C "$1"
  rm -rf "$1/work"
}
if [ -n "${PARVEL_QT_WIN64:-}" ]; then
  qt=$PARVEL_QT_WIN64
elif [ -f "$toolkits/$qt_patched" ] && [ -f "$toolkits/$qt_patched.sha256" ]; then
  qt=$(cache_folder "${qt_patched%.tar.xz}" unpack_qt "$toolkits/$qt_patched" \
    "$(cut -d' ' -f1 "$toolkits/$qt_patched.sha256")")/qt5-win64
elif [ -f "$toolkits/$qt_debian" ]; then
  qt=$(cache_folder "${qt_debian%.tar.xz}" unpack_qt "$toolkits/$qt_debian" "$qt_debian_sha256")/qt5-win64
else
  qt=$(cache_folder "${qt_patched%.tar.xz}" build_qt)/qt5-win64
fi
if [ ! -f "$qt/lib/cmake/Qt5/Qt5Config.cmake" ]; then
  echo "$qt holds no Qt 5 (lib/cmake/Qt5 is missing)." >&2
  exit 1
fi
# Only a Qt built from Debian's source with Debian's whole patch series: the list in its SOURCE.txt
# must be the series of the Debian source package it names, whose licence texts the notices take.
qt_version=$(sed -n "1s/^qtbase \(.*\) (Debian 13 source package, Debian's patches applied):\$/\1/p" "$qt/SOURCE.txt" 2>/dev/null || true)
if [ -z "$qt_version" ]; then
  echo "$qt is not a Qt built from Debian's qtbase source with Debian's patches (see its SOURCE.txt): refused." >&2
  exit 1
fi
unpack_debian_source() { # PACKAGE VERSION FOLDER
  bash "$root/scripts/fetch-debian-source.sh" "$1" "$2" "$3/download"
  dpkg-source --no-copy -x "$3/download/${1}_$2.dsc" "$3/source" >/dev/null
  rm -rf "$3/download"
}
qt_source=$(cache_folder "qtbase-opensource-src_$qt_version" unpack_debian_source qtbase-opensource-src "$qt_version")/source
if [ "$(sed -n '2,/^[^ ]/s/^  //p' "$qt/SOURCE.txt")" != "$(grep -v '^#' "$qt_source/debian/patches/series" | sed '/^$/d')" ]; then
  echo "$qt/SOURCE.txt does not list the patch series of qtbase-opensource-src $qt_version: refused." >&2
  exit 1
fi

# A build folder configured against another Qt keeps that Qt's paths in its cache: start it afresh.
fresh=()
[ ! -f "$build/CMakeCache.txt" ] || grep -qxF "CMAKE_PREFIX_PATH:UNINITIALIZED=$qt" "$build/CMakeCache.txt" || fresh=(--fresh)
cmake "${fresh[@]}" -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARVEL_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$qt" \
  -DPARVEL_QT_TRANSLATIONS=/usr/share/qt5/translations -DPARVEL_VERSION="${PARVEL_VERSION:-}"
# Two jobs: the machines this is built on have two cores.
cmake --build "$build" -j2

# The distribution: the program, the plugins it loads (the Windows platform, the native style, .ico
# images for its icon), every DLL these import from Qt or the compiler, and Qt's Russian texts.
stage="$build/dist/ParvelBIM"
rm -rf "$build/dist" && mkdir -p "$stage/platforms" "$stage/styles" "$stage/imageformats" "$stage/translations"
cp "$build/ParvelBIM.exe" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp "$qt/plugins/imageformats/qico.dll" "$stage/imageformats/"
cp "$build/translations/qtbase_ru.qm" "$stage/translations/"
# The Group Policy templates, which administrators copy into PolicyDefinitions.
cp -r "$root/packaging/windows/policies" "$stage/"
runtime_folders=("$qt/bin" "$(dirname "$($mingw-g++-posix -print-file-name=libstdc++-6.dll)")"
                 "$(dirname "$($mingw-g++-posix -print-file-name=libwinpthread-1.dll)")")
pending=("$stage/ParvelBIM.exe" "$stage"/*/*.dll)
while [ ${#pending[@]} -gt 0 ]; do
  binary=${pending[0]}
  pending=("${pending[@]:1}")
  for dll in $($mingw-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p'); do
    [ -e "$stage/$dll" ] && continue
    for folder in "${runtime_folders[@]}"; do
      if [ -f "$folder/$dll" ]; then
        cp "$folder/$dll" "$stage/"
        pending+=("$stage/$dll")
        break
      fi
    done
  done
done
$mingw-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll
# The notices and licence texts of everything shipped beside the program, then, once the files are
# final, the bill of materials of what was packed (scripts/windows_notices.py).
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
describe() {
  python3 "$root/scripts/windows_notices.py" "$@" --stage "$stage" --version "$version" --qt "$qt" \
    --qt-source "$qt_source" --patches "$root/scripts/qt-patches" --translations /usr/share/qt5/translations \
    "${runtime_folders[@]/#/--runtime=}"
}
describe notices

# Authenticode signatures (SHA-256) on every program file, then on the installer that holds them.
sign() {
  [ -n "${PARVEL_SIGN_PFX:-}" ] || return 0
  local file signing=("-pkcs12" "$PARVEL_SIGN_PFX" -h sha256 -n ParvelBIM -i https://parvel-dalvex.example/)
  [ -z "${PARVEL_SIGN_PASSWORD_FILE:-}" ] || signing+=(-readpass "$PARVEL_SIGN_PASSWORD_FILE")
  [ -z "${PARVEL_SIGN_TIMESTAMP_URL:-}" ] || signing+=(-ts "$PARVEL_SIGN_TIMESTAMP_URL")
  for file in "$@"; do
    osslsigncode sign "${signing[@]}" -in "$file" -out "$file.signed" >/dev/null
    mv "$file.signed" "$file"
  done
}
if [ -n "${PARVEL_SIGN_PFX:-}" ]; then
  sign "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll
else
  echo "No PARVEL_SIGN_PFX: the program and the installer are left unsigned." >&2
fi

bom="ParvelBIM-$version-x64.cdx.json"
describe bom --output "$stage/$bom"
cp "$stage/$bom" "$build/$bom"

zip="$build/ParvelBIM-win64.zip"
rm -f "$zip"
(cd "$build/dist" && zip -q -9 -r -X "$zip" ParvelBIM)
echo "Wrote $zip ($(du -k "$zip" | cut -f1) KiB)" >&2

# The installer: every file of the distribution but the program, which the installer's source
# names itself with its shortcut. wixl takes only relative source paths.
msi="$build/ParvelBIM-$version-x64.msi"
(
  cd "$build/dist"
  find ParvelBIM -type f | LC_ALL=C sort |
    wixl-heat --prefix ParvelBIM/ -x ParvelBIM.exe --directory-ref INSTALLDIR --component-group Files \
      --var var.SourceDir --win64 >files.wxs
  cp "$root/packaging/windows/ParvelBIM.wxs" .
  # The first version above every build of this one, for the upgrade's bound.
  next_version="${version%.*}.$((${version##*.} + 1))"
  wixl -a x64 -D SourceDir=ParvelBIM -D Win64=yes -D Version="$version" -D NextVersion="$next_version" -o "$msi" \
    ParvelBIM.wxs files.wxs
)
sign "$msi"
# Beside the installer too, for the administrator who deploys it.
rm -rf "$build/policies" && cp -r "$root/packaging/windows/policies" "$build/"
echo "Wrote $msi ($(du -k "$msi" | cut -f1) KiB)" >&2
