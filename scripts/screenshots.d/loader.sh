#!/usr/bin/env bash
# The loader's window: checks its caption and client size on a bare X server
# (no window manager, so the client area is the whole window), in the plain
# and in the debug layout, and saves docs/loader.png with a few voices in the
# table and docs/loader-tarvel-b.png with the same voices for the screen model,
# whose menu the device screen preview shows. Checks that a message box is
# the window's transient and that the windows carry the program's class and
# icon; at 1.5× on 1920×1080 and 2× on 3840×2160 that the window lies wholly
# on the screen, saving docs/loader-2x.png at 2×.
set -euo pipefail
build=$(realpath "${1:-build}")
self=$(realpath "$0")
cd "$(dirname "$self")/../.."
source scripts/lib/x11_window.sh

if [ -z "${LOADER_SHOT_INNER:-}" ]; then
  LOADER_SHOT_INNER=1 in_xvfb 1280x1024x24 bash "$self" "$build"
  LOADER_SHOT_INNER=1.5 in_xvfb 1920x1080x24 bash "$self" "$build"
  LOADER_SHOT_INNER=2 in_xvfb 3840x2160x24 bash "$self" "$build"
  exit 0
fi
scale=$LOADER_SHOT_INNER

work=$(mktemp -d)
app=""
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; rm -rf "$work"' EXIT
# The settings the window keeps go to a scratch folder.
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale XDG_CONFIG_HOME=$work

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

# Starts sndload in the folder given, with the arguments given, and waits for
# its window.
start() {
  local folder=$1
  shift
  (cd "$folder" && exec "$build/loader/sndload" "$@") &
  app=$!
  window=$(wait_for_window "$caption")
}

close() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}

if [ "$scale" != 1 ]; then
  export SNDLOAD_PRELOAD_LIST="$work/voices.txt" SNDLOAD_PRELOAD_MODEL=B
  start "$work"
  expect_on_screen "$window"
  if [ "$scale" = 2 ]; then
    expect_client_size "$window" 1550 1390
    sleep 1
    import -window "$window" "$(screenshot_dir)/loader-2x.png"
  fi
  close
  echo "loader.sh: on screen at ${scale}x"
  exit 0
fi

mkdir -p "$work/debug"
echo "DEBUG 1" >"$work/debug/sndload.inf"
start "$work/debug"
expect_client_size "$window" 775 851
close

# A file that is not there, named on the command line: its message box
# belongs to the window (its transient, with the program's icon).
start "$work" "$work/nowhere.trv"
expect_identity "$window" sndload
box=$(wait_for_window "Ошибка")
transient=$(xprop -id "$box" WM_TRANSIENT_FOR | awk '{print $NF}')
if [ "$((transient))" != "$((window))" ]; then
  echo "the message box is the transient of $transient, not of the window $window" >&2
  exit 1
fi
expect_identity "$box" sndload
close

SNDLOAD_PRELOAD_LIST="$work/voices.txt" start "$work"
expect_client_size "$window" 775 695
# Let the window finish its first paint before the picture is taken.
sleep 1
import -window "$window" "$(screenshot_dir)/loader.png"
close

SNDLOAD_PRELOAD_LIST="$work/voices.txt" SNDLOAD_PRELOAD_MODEL=B start "$work"
expect_client_size "$window" 775 695
sleep 1
import -window "$window" "$(screenshot_dir)/loader-tarvel-b.png"
close
echo "loader.sh: loader.png (775 x 695; 775 x 851 with DEBUG 1), loader-tarvel-b.png"
