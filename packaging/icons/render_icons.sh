#!/usr/bin/env bash
# Redraws the PNG icons at the hicolor sizes from the SVG drawings next to
# this script. The PNGs are committed; run this after changing a drawing.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The sizes are the build's one list of them.
sizes=$(sed -n 's/^set(PROGRAM_ICON_SIZES \(.*\))$/\1/p' "$here/../../cmake/Icons.cmake")
[ -n "$sizes" ] || { echo "no PROGRAM_ICON_SIZES in cmake/Icons.cmake" >&2; exit 1; }
for name in sndconv sndload; do
  for size in $sizes; do
    mkdir -p "$here/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$here/$name.svg" -o "$here/${size}x${size}/$name.png"
  done
done
