#!/usr/bin/env bash
# Redraws the PNG icons at the hicolor sizes from the SVG drawings next to
# this script. The PNGs are committed; run this after changing a drawing.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for name in sndconv sndload; do
  for size in 16 32 48 64 128 256; do
    mkdir -p "$here/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$here/$name.svg" -o "$here/${size}x${size}/$name.png"
  done
done
