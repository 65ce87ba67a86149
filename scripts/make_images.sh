#!/usr/bin/env bash
# Draws the hub's pictures from simple shapes and writes them, compressed, into res/: the window
# background in two resolutions and its ready-scaled copies, the favourite stars, the application
# icon (Windows .ico and the Linux 256 px PNG). Needs Debian's imagemagick, optipng and pngquant,
# and Qt's development files for the scaling.
set -euo pipefail

cd "$(dirname "$0")/.."
convert=convert-im6.q16   # Debian's ImageMagick 6 binary, named so that no other "convert" on PATH is taken
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

blue='rgb(1,101,175)'
yellow='rgb(255,193,7)'
amber='rgb(214,140,0)'

# Draw commands for the logo, a white frame around the letter "П", in the square of side $3 at ($1, $2).
logo() {
  local x=$1 y=$2 s=$3
  local w=$((s / 12)) r=$((s / 6))
  local inner=$((s * 2 / 9))
  local left=$((x + inner)) right=$((x + s - inner)) top=$((y + inner)) bottom=$((y + s - inner))
  echo "stroke white stroke-width $w fill none" \
       "roundrectangle $((x + w / 2)),$((y + w / 2)) $((x + s - w / 2)),$((y + s - w / 2)) $r,$r" \
       "stroke none fill white" \
       "rectangle $left,$top $right,$((top + w))" \
       "rectangle $left,$top $((left + w)),$bottom" \
       "rectangle $((right - w)),$top $right,$bottom"
}

# Palette PNG: every pixel is either fully transparent or opaque, so a colour table with one
# transparent entry holds the whole picture and decodes several times faster than RGBA.
background() {
  local width=$1 height=$2 out=$3
  # Proportions of the 2201 px high picture; the window scales it to its own height.
  local band=$((height * 220 / 2201)) base=$((height * 330 / 2201))
  local side=$((band * 3 / 4))
  local lx=$(((band - side) / 2)) ly=$((height - base - side - band / 2))
  "$convert" -size "${width}x${height}" xc:none \
    -fill "$blue" -draw "rectangle 0,0 $((band - 1)),$((height - 1))" \
    -draw "rectangle 0,$((height - base)) $((width - 1)),$((height - 1))" \
    -draw "$(logo "$lx" "$ly" "$side")" \
    -colors 64 PNG8:"$out"
  optipng -quiet -o2 -strip all "$out"
}

# The star is the same polygon in both images: filled and outlined when on, only outlined when off.
star_points() {
  awk 'BEGIN {
    pi = atan2(0, -1)
    for (i = 0; i < 10; i++) {
      r = (i % 2 == 0) ? 44 : 18
      a = -pi / 2 + i * pi / 5
      printf "%.2f,%.2f ", 48 + r * cos(a), 50 + r * sin(a)
    }
  }'
}

star() {
  local fill=$1 out=$2
  "$convert" -size 96x96 xc:none -stroke "$amber" -strokewidth 4 -fill "$fill" \
    -draw "polygon $(star_points)" "$work/star.png"
  pngquant --force --quality 80-100 --output "$out" 32 "$work/star.png"
  optipng -quiet -o2 -strip all "$out"
}

icon() {
  local size=$1 out=$2
  local margin=$((size / 16))
  "$convert" -size "${size}x${size}" xc:none \
    -fill "$blue" -draw "roundrectangle $margin,$margin $((size - margin - 1)),$((size - margin - 1)) $((size / 6)),$((size / 6))" \
    -draw "$(logo $((size / 5)) $((size / 5)) $((size * 3 / 5)))" \
    "$out"
}

background 2929 2201 res/bg.png
background 5492 4126 res/bg@2x.png
star "$yellow" res/star_on.png
star none res/star_off.png

icon 256 "$work/icon.png"
pngquant --force --quality 80-100 --output packaging/linux/parvelbim.png 64 "$work/icon.png"
optipng -quiet -o2 -strip all packaging/linux/parvelbim.png
# Windows shows the small sizes in lists and the title bar, the large ones in Explorer.
"$convert" "$work/icon.png" -depth 8 -define icon:auto-resize=256,48,32,24,16 res/application.ico

# Ready-scaled copies of the background for the window's minimum height (800 pixels) at the usual
# pixel ratios (1, a 100 dpi screen, 1.25, 1.5, 1.75 and 2), made by Qt's own smooth scaling from the
# picture the window would scale at that ratio (the double-resolution one above 1), so the window
# draws the same pixels without decoding and scaling the full picture at start-up.
g++ -std=c++17 -fPIC -o "$work/prescale" scripts/prescale_background.cpp $(pkg-config --cflags --libs Qt5Gui)
"$work/prescale" res/bg.png 800 res/bg-800.png
for height in 833 1000 1200 1400 1600; do
  "$work/prescale" res/bg@2x.png "$height" "res/bg-$height.png"
done
optipng -quiet -o2 -strip all res/bg-*.png
