#!/usr/bin/env bash
# Installs what building, running and testing the hub needs on Debian 12 (run as root).
# Usage: scripts/setup.sh [PACKAGE...]   (default: the packages of the Linux build, run and tests)
set -euo pipefail

packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qtbase5-dev qtbase5-dev-tools libqt5svg5 qttranslations5-l10n
  # Qt's platform interface headers: the tests stand in for screens of other sizes through it.
  qtbase5-private-dev
  python3 xvfb xauth imagemagick optipng pngquant
  # libxcb, through which the start-up tests see the windows the hub shows on a virtual display.
  libxcb1-dev
  # xprop, with which the accessibility test names its accessibility bus on the display.
  x11-utils
  # The accessibility test reads and uses the hub as a screen reader does: AT-SPI's bus launcher
  # and registry, its Python client, and a session bus of the test's own (dbus-send asks it for
  # the accessibility bus).
  at-spi2-core python3-pyatspi dbus-daemon dbus-bin
  # The fuzz targets: clang with its sanitizer and libFuzzer runtimes, which it only recommends;
  # llvm brings llvm-symbolizer, which names the frames in sanitizer reports.
  clang libclang-rt-14-dev llvm
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}; run this script as root to install them." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
