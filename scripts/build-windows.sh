#!/usr/bin/env bash
# Installs what is missing and cross-builds the hub for 64-bit Windows into build/Windows: the
# program, the tests and the benchmarks that apply, build/Windows/ParvelBIM-win64.zip, the
# distribution a Windows user unpacks and runs, and build/Windows/ParvelBIM-<version>-x64.msi, the
# installer an IT department deploys.
# PARVEL_VERSION=x.y.z builds that version instead of the project's own. PARVEL_SIGN_PFX names a
# PKCS#12 file to sign the program, its DLLs and the installer with (its password in the file
# PARVEL_SIGN_PASSWORD_FILE, a timestamp server in PARVEL_SIGN_TIMESTAMP_URL, both optional).
# Qt for Windows is the prefix named by PARVEL_QT_WIN64, else ~/.cache/parvelbim/qt5-win64; that
# cache is filled from the prebuilt archive in ../shared/toolkits when it is there, else built from
# Debian's qtbase source (45-60 minutes on 2 cores).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/Windows"
mingw=x86_64-w64-mingw32

bash "$root/scripts/setup.sh" cmake ninja-build g++-mingw-w64-x86-64-posix qttranslations5-l10n xz-utils zip wixl osslsigncode

qt_archive="$root/../shared/toolkits/qt5-win64-5.15.8-mingw-w64.tar.xz"
qt_archive_sha256=821ccbd6ff4d55f197cc4e79e03e5b3ec353ecc578e2ad29e8ccf0108b109ae6
qt_cache="$HOME/.cache/parvelbim/qt5-win64"
qt=${PARVEL_QT_WIN64:-$qt_cache}
if [ ! -f "$qt/lib/cmake/Qt5/Qt5Config.cmake" ]; then
  if [ -n "${PARVEL_QT_WIN64:-}" ]; then
    echo "PARVEL_QT_WIN64=$PARVEL_QT_WIN64 holds no Qt 5 (lib/cmake/Qt5 is missing)." >&2
    exit 1
  fi
  # Filled beside the cache and moved in whole, so an interrupted run leaves no half-made Qt.
  rm -rf "$qt_cache.new" && mkdir -p "$qt_cache.new"
  if [ -f "$qt_archive" ]; then
    echo "$qt_archive_sha256  $qt_archive" | sha256sum --check --quiet
    tar -xJf "$qt_archive" -C "$qt_cache.new"
    mv "$qt_cache.new/qt5-win64" "$qt_cache"
    rmdir "$qt_cache.new"
  else
    echo "No prebuilt Qt for Windows in $(dirname "$qt_archive"): building it from source (45-60 minutes)." >&2
    bash "$root/scripts/build-qt-win64.sh" "$qt_cache.new"
    mv "$qt_cache.new" "$qt_cache"
  fi
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARVEL_WERROR=ON \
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

zip="$build/ParvelBIM-win64.zip"
rm -f "$zip"
(cd "$build/dist" && zip -q -9 -r -X "$zip" ParvelBIM)
echo "Wrote $zip ($(du -k "$zip" | cut -f1) KiB)" >&2

# The installer: every file of the distribution but the program, which the installer's source
# names itself with its shortcut. wixl takes only relative source paths.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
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
