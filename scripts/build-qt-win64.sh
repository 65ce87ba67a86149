#!/usr/bin/env bash
# Builds Qt 5.15.8 (qtbase only) for 64-bit Windows from Debian's own qtbase source package with
# mingw-w64 (POSIX threads) and installs it into the given prefix. Run as root; 45-60 minutes on
# 2 cores. The installed tree is relocatable: point CMAKE_PREFIX_PATH at it from anywhere.
# Usage: scripts/build-qt-win64.sh PREFIX [WORK FOLDER]
set -euo pipefail

prefix=$1
work=${2:-${TMPDIR:-/tmp}/parvelbim-qt5-win64}
mkdir -p "$work" && cd "$work"

export DEBIAN_FRONTEND=noninteractive
# apt-get source needs the deb-src twin of the binary package sources.
if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > /etc/apt/sources.list.d/debian-src.sources
fi
apt-get update -qq
apt-get install -y --no-install-recommends dpkg-dev xz-utils make g++ perl python3 \
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libwine-dev

[ -d qtbase-everywhere-src-5.15.8 ] || {
  apt-get source --download-only qtbase-opensource-src
  tar -xJf qtbase-opensource-src_5.15.8+dfsg.orig.tar.xz
}
src=$work/qtbase-everywhere-src-5.15.8

# Qt links Windows libraries by their Windows names (-lSecur32, -lCrypt32, ...), mingw-w64's import
# libraries are lower-case and Linux file names are case-sensitive: a private folder of links
# bridges the two without touching the compiler's own folders.
links=$work/import-libs
mkdir -p "$links"
for lib in /usr/x86_64-w64-mingw32/lib/lib*.a; do
  name=$(basename "$lib" .a)
  name=${name#lib}
  capital="$(echo "${name:0:1}" | tr 'a-z' 'A-Z')${name:1}"
  [ "$capital" = "$name" ] || ln -sf "$lib" "$links/lib$capital.a"
done

# Debian's repacked source lacks src/3rdparty/wintab (the tablet headers the Windows platform plugin
# includes); Wine's development headers declare the same public interface, given three of Wine's macros.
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

# Qt calls the cross tools by their plain names; these take the POSIX-threads compilers whatever the
# system's alternatives choose.
tools=$work/tools
mkdir -p "$tools"
for tool in /usr/bin/x86_64-w64-mingw32-*; do
  ln -sf "$tool" "$tools/$(basename "$tool")"
done
ln -sf /usr/bin/x86_64-w64-mingw32-gcc-posix "$tools/x86_64-w64-mingw32-gcc"
ln -sf /usr/bin/x86_64-w64-mingw32-g++-posix "$tools/x86_64-w64-mingw32-g++"

rm -rf build && mkdir build && cd build
"$src/configure" -xplatform win32-g++ -device-option CROSS_COMPILE="$tools/x86_64-w64-mingw32-" \
  -prefix "$prefix" -opensource -confirm-license -release -shared -nomake examples -nomake tests \
  -no-opengl -no-dbus -no-icu -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype \
  -no-sql-sqlite -no-sql-odbc -no-sql-psql -no-sql-mysql -schannel -no-openssl -no-feature-vulkan \
  -L "$links"
# Two jobs: the machines this is built on have two cores.
make -j2
make install
