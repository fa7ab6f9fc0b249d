#!/bin/sh
# Draws the app icons from icon.svg: 192 and 512 px PNGs, cut to 8 colours
# and packed. The PNGs are kept in the repository, so that a build needs none
# of these tools (Debian: librsvg2-bin, pngquant, zopfli).
#   sh web/icons/make-icons.sh
set -eu
cd "$(dirname "$0")"
for size in 192 512; do
    rsvg-convert -w "$size" -h "$size" icon.svg -o "icon-$size.full.png"
    pngquant --force --strip --nofs --speed 1 8 "icon-$size.full.png" -o "icon-$size.png"
    rm "icon-$size.full.png"
    zopflipng -y -m --iterations=50 "icon-$size.png" "icon-$size.png" >/dev/null
done
