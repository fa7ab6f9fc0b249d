#!/bin/sh
# Draws the app icons from icon.svg: 192 and 512 px PNGs, cut to 8 colours
# and packed, and the 512 px maskable one from icon-maskable.svg (the grid
# inside the safe zone, for Android's home screen), and the Windows program's icon, src/quillmap.ico, at 16, 32,
# 48 and 256 px, each a packed PNG, which Windows reads since Vista. They are
# kept in the repository, so that a build needs none of these tools (Debian:
# librsvg2-bin, pngquant, zopfli, icoutils).
#   sh web/icons/make-icons.sh
set -eu
cd "$(dirname "$0")"
for icon in icon-192 icon-512 icon-maskable-512; do
    size=${icon##*-}
    rsvg-convert -w "$size" -h "$size" "${icon%-"$size"}.svg" -o "$icon.full.png"
    pngquant --force --strip --nofs --speed 1 8 "$icon.full.png" -o "$icon.png"
    rm "$icon.full.png"
    zopflipng -y -m --iterations=50 "$icon.png" "$icon.png" >/dev/null
done

ico=$(mktemp -d)
trap 'rm -rf "$ico"' EXIT
for size in 16 32 48 256; do
    rsvg-convert -w "$size" -h "$size" icon.svg -o "$ico/$size.full.png"
    pngquant --force --strip --speed 1 256 "$ico/$size.full.png" -o "$ico/$size.png"
    zopflipng -y -m --iterations=50 "$ico/$size.png" "$ico/$size.png" >/dev/null
done
icotool --create --output=../../src/quillmap.ico \
    --raw="$ico/16.png" --raw="$ico/32.png" --raw="$ico/48.png" --raw="$ico/256.png"
