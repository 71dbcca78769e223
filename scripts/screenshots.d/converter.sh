#!/usr/bin/env bash
# The converter's window as it opens, saved as docs/converter.png. Runs
# sndconv without arguments on a bare X server, where the window has no frame
# and its client area is the whole window.
set -euo pipefail
build=$(realpath "${1:-build}")
self=$(realpath "$0")
cd "$(dirname "$self")/../.."
out=$(realpath docs)/converter.png

if [ -z "${CONVERTER_SHOT_INNER:-}" ]; then
  exec env CONVERTER_SHOT_INNER=1 xvfb-run -a -s "-screen 0 1024x768x24" bash "$self" "$build"
fi

export QT_QPA_PLATFORM=xcb
"$build/converter/sndconv" &
app=$!
trap 'kill $app 2>/dev/null || true' EXIT

caption="Конвертор Wav->Trv"
id=""
for _ in $(seq 1 100); do
  id=$(xwininfo -root -tree | grep -F "\"$caption\"" | awk '{print $1}' | head -n1 || true)
  [ -n "$id" ] && break
  sleep 0.1
done
if [ -z "$id" ]; then
  echo "converter.sh: no window with the caption \"$caption\"" >&2
  exit 1
fi

info=$(xwininfo -id "$id")
width=$(awk '/Width:/ {print $2}' <<<"$info")
height=$(awk '/Height:/ {print $2}' <<<"$info")
if [ "$width" != 361 ] || [ "$height" != 225 ]; then
  echo "converter.sh: client area is ${width} x ${height}, expected 361 x 225" >&2
  exit 1
fi

# Let the window finish its first paint before the picture is taken.
sleep 1
import -window "$id" "$out"
echo "converter.sh: $out (${width} x ${height})"
