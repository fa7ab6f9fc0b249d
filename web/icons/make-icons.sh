#!/bin/sh
# Draws the app icons from icon.svg: 192 and 512 px PNGs, cut to 16 colours
# and packed. The PNGs are kept in the repository, so that a build needs none
# of these tools (Debian: librsvg2-bin, pngquant, optipng).
#   sh web/icons/make-icons.sh
set -eu
cd "$(dirname "$0")"
for size in 192 512; do
    rsvg-convert -w "$size" -h "$size" icon.svg -o "icon-$size.full.png"
    pngquant --force --strip --speed 1 16 "icon-$size.full.png" -o "icon-$size.png"
    rm "icon-$size.full.png"
    optipng -quiet -o7 -strip all "icon-$size.png"
done
