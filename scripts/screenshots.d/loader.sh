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
source "$(dirname "$0")/../lib/x11_window.sh"
screenshot_script "$@"
at_scales 1:1280x1024x24 1.5:1920x1080x24 2:3840x2160x24
window_session
write_sample_voices "$work"

caption="Заливка звукоимитатора. Версия 7.1.0.1"

# Starts sndload in the folder given, with the arguments given, and waits for
# its window.
start() {
  local folder=$1
  shift
  start_window "$caption" env -C "$folder" "$build/loader/sndload" "$@"
}

if [ "$scale" != 1 ]; then
  export SNDLOAD_PRELOAD_LIST="$work/voices.txt" SNDLOAD_PRELOAD_MODEL=B
  start "$work"
  expect_on_screen "$window"
  if [ "$scale" = 2 ]; then
    expect_client_size "$window" 1550 1390
    capture_window "$window" loader-2x.png
  fi
  stop_program
  echo "loader.sh: on screen at ${scale}x"
  exit 0
fi

mkdir -p "$work/debug"
echo "DEBUG 1" >"$work/debug/sndload.inf"
start "$work/debug"
expect_client_size "$window" 775 851
stop_program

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
stop_program

SNDLOAD_PRELOAD_LIST="$work/voices.txt" start "$work"
expect_client_size "$window" 775 695
capture_window "$window" loader.png
stop_program

SNDLOAD_PRELOAD_LIST="$work/voices.txt" SNDLOAD_PRELOAD_MODEL=B start "$work"
expect_client_size "$window" 775 695
capture_window "$window" loader-tarvel-b.png
stop_program
echo "loader.sh: loader.png (775 x 695; 775 x 851 with DEBUG 1), loader-tarvel-b.png"
