#!/usr/bin/env bash
# The converter's window as it opens, saved as docs/converter.png. Runs
# sndconv without arguments on a bare X server, where the window has no frame
# and its client area is the whole window.
set -euo pipefail
build=$(realpath "${1:-build}")
self=$(realpath "$0")
cd "$(dirname "$self")/../.."
source scripts/lib/x11_window.sh
out=$(screenshot_dir)/converter.png

if [ -z "${CONVERTER_SHOT_INNER:-}" ]; then
  CONVERTER_SHOT_INNER=1 under_xvfb 1024x768x24 bash "$self" "$build"
fi

export QT_QPA_PLATFORM=xcb
"$build/converter/sndconv" &
app=$!
trap 'kill $app 2>/dev/null || true' EXIT

caption="Конвертор Wav->Trv"
id=$(wait_for_window "$caption")
expect_client_size "$id" 361 225

# Let the window finish its first paint before the picture is taken.
sleep 1
import -window "$id" "$out"
echo "converter.sh: $out (361 x 225)"
