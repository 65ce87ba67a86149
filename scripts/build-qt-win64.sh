#!/usr/bin/env bash
# Builds Qt 5.15.15 (qtbase only) for 64-bit Windows, cross-compiled with mingw-w64 (POSIX threads)
# from Debian 13's qtbase source package with Debian's patches applied (dpkg-source -x applies
# debian/patches/series), then ours from scripts/qt-patches in name order, and packs it as
# WORK/qt5-win64-5.15.15-deb13u1-parvel1-mingw-w64.tar.xz with its .sha256 beside it, the archive
# scripts/build-windows.sh takes from ../shared/toolkits. Run as root; about 20 minutes with 10 jobs,
# 45-60 on 2 cores. The archive unpacks to qt5-win64/ (bin/ holds the Windows DLLs and the Linux host
# tools; lib/cmake/Qt5* is relocatable); qt5-win64/SOURCE.txt names the source and every patch.
# Bump "parvel1" in the archive's name whenever the patches change.
# Usage: scripts/build-qt-win64.sh [WORK FOLDER] [JOBS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-${TMPDIR:-/tmp}/parvelbim-qt5-win64}
jobs=${2:-$(nproc)}
version=5.15.15+dfsg-6+deb13u1
archive=qt5-win64-5.15.15-deb13u1-parvel1-mingw-w64.tar.xz
patches=$root/scripts/qt-patches
prefix=$work/install/qt5-win64
mkdir -p "$work"
work=$(cd "$work" && pwd)

export DEBIAN_FRONTEND=noninteractive
bash "$root/scripts/setup.sh" dpkg-dev xz-utils make g++ perl python3 patch \
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libwine-dev

bash "$root/scripts/fetch-debian-source.sh" qtbase-opensource-src "$version" "$work"
src=$work/qtbase-$version
rm -rf "$src" && dpkg-source -x "$work/qtbase-opensource-src_$version.dsc" "$src"
for patch in "$patches"/*.diff; do
  patch -d "$src" -p1 --fuzz=0 --forward --quiet <"$patch"
done

# Qt links Windows libraries by their Windows names (-lSecur32, -lCrypt32, ...); mingw-w64's import
# libraries are lower-case and Linux file names are case-sensitive: a private folder of links.
links=$work/import-libs
mkdir -p "$links"
for lib in /usr/x86_64-w64-mingw32/lib/lib*.a; do
  name=$(basename "$lib" .a); name=${name#lib}
  capital="$(echo "${name:0:1}" | tr 'a-z' 'A-Z')${name:1}"
  [ "$capital" = "$name" ] || ln -sf "$lib" "$links/lib$capital.a"
done

# Debian's repacked source drops src/3rdparty/wintab (tablet headers the Windows platform plugin
# includes). Wine's development headers carry the same public API; they need three macros of Wine's own.
mkdir -p "$src/src/3rdparty/wintab"
cp /usr/include/wine/wine/windows/pktdef.h "$src/src/3rdparty/wintab/"
{ echo '#ifndef DECL_WINELIB_TYPE_AW'
  echo '#define WINELIB_NAME_AW(name) name##W'
  echo '#define DECL_WINELIB_TYPE_AW(type) typedef type##W type;'
  echo '#endif'
  echo '#ifndef API'
  echo '#define API WINAPI'
  echo '#endif'
  cat /usr/include/wine/wine/windows/wintab.h; } > "$src/src/3rdparty/wintab/wintab.h"

# The POSIX-threads compilers under their plain names, whatever the system's alternatives choose.
tools=$work/tools
mkdir -p "$tools"
for tool in /usr/bin/x86_64-w64-mingw32-*; do ln -sf "$tool" "$tools/$(basename "$tool")"; done
ln -sf /usr/bin/x86_64-w64-mingw32-gcc-posix "$tools/x86_64-w64-mingw32-gcc"
ln -sf /usr/bin/x86_64-w64-mingw32-g++-posix "$tools/x86_64-w64-mingw32-g++"

rm -rf "$work/build" "$work/install" && mkdir "$work/build" && cd "$work/build"
"$src/configure" -xplatform win32-g++ -device-option CROSS_COMPILE="$tools/x86_64-w64-mingw32-" \
  -prefix "$prefix" -opensource -confirm-license -release -shared -nomake examples -nomake tests \
  -no-opengl -no-dbus -no-icu -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype \
  -no-sql-sqlite -no-sql-odbc -no-sql-psql -no-sql-mysql -schannel -no-openssl -no-feature-vulkan \
  -L "$links"
make -j"$jobs"
make install
# What went in, for the distribution's notices and bill of materials; scripts/build-windows.sh
# refuses a Qt whose list does not match Debian's series.
{ echo "qtbase $version (Debian 13 source package, Debian's patches applied):"
  grep -v '^#' "$src/debian/patches/series" | sed '/^$/d; s/^/  /'
  echo "ParvelBIM's patches (scripts/qt-patches), applied after Debian's:"
  for patch in "$patches"/*.diff; do echo "  $(basename "$patch")"; done; } > "$prefix/SOURCE.txt"
cd "$work/install"
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime='2024-07-23 00:00Z' -cf - qt5-win64 \
  | xz -T0 -6 > "$work/$archive"
(cd "$work" && sha256sum "$archive" > "$archive.sha256")
echo "$work/$archive"
