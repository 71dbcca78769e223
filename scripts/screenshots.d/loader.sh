#!/usr/bin/env bash
# The loader's window: checks its caption and client size on a bare X server
# (no window manager, so the client area is the whole window), in the plain
# and in the debug layout, and saves docs/loader.png with a few voices in the
# table and docs/loader-tarvel-b.png with the same voices for the screen model,
# whose menu the device screen preview shows.
set -euo pipefail
build=$(realpath "${1:-build}")
self=$(realpath "$0")
cd "$(dirname "$self")/../.."
source scripts/lib/x11_window.sh
out=$(screenshot_dir)/loader.png
out_b=$(screenshot_dir)/loader-tarvel-b.png

if [ -z "${LOADER_SHOT_INNER:-}" ]; then
  LOADER_SHOT_INNER=1 under_xvfb 1280x1024x24 bash "$self" "$build"
fi

export QT_QPA_PLATFORM=xcb
work=$(mktemp -d)
app=""
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; rm -rf "$work"' EXIT

# A few voice files: a 512-byte header ("TRVL", data length, samples,
# milliseconds, encoding) and silent data, and a list naming them.
python3 - "$work" <<'PY'
import struct, sys
folder = sys.argv[1]
voices = [("чайка.trv", 44100, 0), ("кукушка.trv", 66150, 0), ("соловей.trv", 30000, 1),
          ("дятел.trv", 15000, 2), ("ворона.trv", 88200, 0)]
with open(f"{folder}/voices.txt", "w", encoding="utf-8", newline="\r\n") as listing:
    for name, samples, encoding in voices:
        length = {0: (samples + 1) // 2, 1: samples, 2: samples * 2}[encoding]
        header = b"TRVL" + struct.pack("<iiiB", length, samples, samples * 20 // 441, encoding)
        with open(f"{folder}/{name}", "wb") as f:
            f.write(header.ljust(512, b"\0") + bytes(length))
        listing.write(name + "\n")
PY

caption="Заливка звукоимитатора. Версия 7.1.0.1"

# Starts sndload in the folder given, waits for its window and checks its size.
show() {
  local folder=$1 width=$2 height=$3
  (cd "$folder" && exec "$build/loader/sndload") &
  app=$!
  window=$(wait_for_window "$caption")
  expect_client_size "$window" "$width" "$height"
}

close() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}

mkdir -p "$work/debug"
echo "DEBUG 1" >"$work/debug/sndload.inf"
show "$work/debug" 775 833
close

SNDLOAD_PRELOAD_LIST="$work/voices.txt" show "$work" 775 677
# Let the window finish its first paint before the picture is taken.
sleep 1
import -window "$window" "$out"
close

SNDLOAD_PRELOAD_LIST="$work/voices.txt" SNDLOAD_PRELOAD_MODEL=B show "$work" 775 677
sleep 1
import -window "$window" "$out_b"
close
echo "loader.sh: $out (775 x 677; 775 x 833 with DEBUG 1), $out_b"
