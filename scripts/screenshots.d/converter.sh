#!/usr/bin/env bash
# The converter's window as it opens, saved as docs/converter.png and, at
# twice the scale, docs/converter-2x.png. Runs sndconv without arguments on a
# bare X server, where the window has no frame and its client area is the
# whole window; checks its caption, size, place on the screen and desktop
# identity, at 1×, at 1.5× on 1920×1080 and at 2× on 3840×2160.
set -euo pipefail
build=$(realpath "${1:-build}")
self=$(realpath "$0")
cd "$(dirname "$self")/../.."
source scripts/lib/x11_window.sh

if [ -z "${CONVERTER_SHOT_INNER:-}" ]; then
  CONVERTER_SHOT_INNER=1 in_xvfb 1024x768x24 bash "$self" "$build"
  CONVERTER_SHOT_INNER=1.5 in_xvfb 1920x1080x24 bash "$self" "$build"
  CONVERTER_SHOT_INNER=2 in_xvfb 3840x2160x24 bash "$self" "$build"
  exit 0
fi
scale=$CONVERTER_SHOT_INNER
work=$(mktemp -d)
app=""
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; rm -rf "$work"' EXIT

# The settings the window keeps go to a scratch folder.
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale XDG_CONFIG_HOME=$work
"$build/converter/sndconv" &
app=$!

caption="Конвертор Wav->Trv"
id=$(wait_for_window "$caption")
expect_on_screen "$id"
expect_identity "$id" sndconv
case $scale in
  1) expect_client_size "$id" 361 225 ;;
  2) expect_client_size "$id" 722 450 ;;
  *) exit 0 ;;
esac

# Let the window finish its first paint before the picture is taken.
sleep 1
out=$(screenshot_dir)/converter.png
[ "$scale" = 1 ] || out=$(screenshot_dir)/converter-2x.png
import -window "$id" "$out"
echo "converter.sh: $out (at ${scale}x)"
