#!/usr/bin/env bash
# The pictures of a Тарвел-Б card image, enlarged: builds an image of a few
# voices with `sndload build` and writes its pictures (every resource
# picture, the digits in both sizes, the voices' menu items and the function
# labels) with `sndload inspect --png` into docs/card-images/.
set -euo pipefail
source "$(dirname "$0")/../lib/x11_window.sh"
screenshot_script "$@"
sndload="$build/loader/sndload"
# Relative when it is docs/, so the report names the folder as the README does.
out=${SCREENSHOT_DIR:-docs}/card-images
mkdir -p "$(dirname "$out")"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - "$tmp" <<'PY'
import os, struct, sys
folder = sys.argv[1]
# Two voices whose names show both kinds of menu item: one line, two lines.
for name in ("Утка кряква.trv", "Вальдшнеп#хорканье.trv"):
    samples = 22050
    data = bytes((i * 37) & 0xFF for i in range((samples + 1) // 2))
    header = b"TRVL" + struct.pack("<iiiB", len(data), samples, samples * 20 // 441, 0)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(header + bytes(512 - len(header)) + data)
PY

"$sndload" build --model Б "$tmp/Утка кряква.trv" "$tmp/Вальдшнеп#хорканье.trv" \
  --output "$tmp/card.bix"
rm -rf "$out"
"$sndload" inspect "$tmp/card.bix" --png "$out" > "$out.txt"
mv "$out.txt" "$out/directory.txt"

# One overview sheet for the README.
if command -v montage >/dev/null; then
  montage -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -background '#303030' -fill white -pointsize 12 -label '%t' \
    "$out"/large_{0..9}.png "$out"/large_{colon,dot}.png \
    "$out"/small_{0..9}.png "$out"/small_{colon,dot}.png \
    "$out"/{RING,NORING,TIMER,STOPWATCH,INFINITY,PAUSE}.png \
    -geometry +6+6 -tile 12x "$out/overview_glyphs.png"
  montage -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -background '#303030' -fill white -pointsize 12 -label '%t' \
    "$out"/name_00{1,2}_{plain,framed}.png "$out"/function_*_plain.png \
    -geometry +6+6 -tile 3x "$out/overview_labels.png"
  montage -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -background '#303030' -fill white -pointsize 12 -label '%t' \
    "$out"/{LOGO,BADPOWER,TIMERENDWORK,PAUSE_screen}.png \
    -geometry +6+6 -tile 4x "$out/overview_screens.png"
fi
echo "card_images.sh: $(ls "$out" | wc -l) files in $out"
