#!/usr/bin/env bash
# The loader under Wayland, saved as docs/loader-wayland.png: a weston of its
# own (headless backend, CPU renderer, in a private runtime folder) shows the
# window with a message box that belongs to it (a file named on the command
# line that is not there); weston's screenshooter takes the whole output.
# Skipped, with the reason, where weston cannot start.
set -euo pipefail
source "$(dirname "$0")/../lib/x11_window.sh"
screenshot_script "$@"
out=$(screenshot_dir)/loader-wayland.png

runtime=$(mktemp -d "${TMPDIR:-/tmp}/sndimit-wayland.XXXXXX")
chmod 700 "$runtime"
weston=""
app=""
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; [ -n "$weston" ] && kill "$weston" 2>/dev/null; wait; rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$runtime
if ! command -v weston >/dev/null; then
  echo "wayland.sh: weston is not installed, no picture under Wayland"
  exit 0
fi
# The debug protocol lets weston-screenshooter read the output.
weston --backend=headless-backend.so --use-pixman --debug --socket=wayland-shot --width=1024 \
  --height=768 --idle-time=0 --no-config --log="$runtime/weston.log" &
weston=$!
for _ in $(seq 100); do [ -S "$runtime/wayland-shot" ] && break; sleep 0.05; done
if [ ! -S "$runtime/wayland-shot" ]; then
  echo "wayland.sh: weston did not start, no picture under Wayland:"
  tail -5 "$runtime/weston.log"
  exit 0
fi

work=$runtime/work
mkdir -p "$work"
write_sample_voices "$work"

WAYLAND_DISPLAY=wayland-shot QT_QPA_PLATFORM=wayland SNDLOAD_PRELOAD_LIST="$work/voices.txt" \
  SNDLOAD_PRELOAD_MODEL=B "$build/loader/sndload" "$work/сова.trv" &
app=$!
# Qt under Wayland starts in well under a second; the box follows the window.
sleep 3
(cd "$runtime" && WAYLAND_DISPLAY=wayland-shot timeout 20 weston-screenshooter)
shot=$(ls "$runtime"/wayland-screenshot-*.png)
mv "$shot" "$out"
echo "wayland.sh: $out"
