#!/usr/bin/env bash
# The converter's window as it opens, saved as docs/converter.png and, at
# twice the scale, docs/converter-2x.png. Runs sndconv without arguments on a
# bare X server, where the window has no frame and its client area is the
# whole window; checks its caption, size, place on the screen and desktop
# identity, at 1×, at 1.5× on 1920×1080 and at 2× on 3840×2160.
set -euo pipefail
source "$(dirname "$0")/../lib/x11_window.sh"
screenshot_script "$@"
at_scales 1:1024x768x24 1.5:1920x1080x24 2:3840x2160x24
window_session

start_window "Конвертор Wav->Trv" "$build/converter/sndconv"
expect_on_screen "$window"
expect_identity "$window" sndconv
case $scale in
  1) expect_client_size "$window" 361 225 ;;
  2) expect_client_size "$window" 722 450 ;;
  *) exit 0 ;;
esac

name=converter.png
[ "$scale" = 1 ] || name=converter-2x.png
capture_window "$window" "$name"
echo "converter.sh: $(screenshot_dir)/$name (at ${scale}x)"
