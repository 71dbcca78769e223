#!/usr/bin/env bash
# A program's window read through AT-SPI, as a screen reader (Orca) reads it:
# starts the program on a bare X server with a private session bus and the
# accessibility bus on it, and fails if a control the user acts on has no
# name (scripts/accessibility/read_window.py). The reading is printed, and
# kept in $SCREENSHOT_DIR/reading.txt when that is set.
# Usage: read_window.sh BUILD_DIR sndload|sndconv
set -euo pipefail
build=$(realpath "${1:-build}")
program=${2:-sndload}
self=$(realpath "$0")
cd "$(dirname "$self")/../.."
source scripts/lib/x11_window.sh

if [ -z "${READ_WINDOW_INNER:-}" ]; then
  READ_WINDOW_INNER=1 in_xvfb 1024x768x24 dbus-run-session -- bash "$self" "$build" "$program"
  exit 0
fi

work=$(mktemp -d)
app=""
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
# Settings, the card list's and the sound's state stay in the scratch folder.
export HOME=$work XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work/run
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
case $program in
  sndload) binary=$build/loader/sndload ;;
  sndconv) binary=$build/converter/sndconv ;;
  *) echo "read_window.sh: unknown program $program" >&2; exit 2 ;;
esac
(cd "$work" && exec "$binary") >"$work/program.log" 2>&1 &
app=$!
reading=$work/reading.txt
status=0
/usr/bin/python3 scripts/accessibility/read_window.py "$program" >"$reading" || status=$?
cat "$reading"
if [ -n "${SCREENSHOT_DIR:-}" ]; then
  mkdir -p "$SCREENSHOT_DIR"
  cp "$reading" "$SCREENSHOT_DIR/reading-$program.txt"
fi
if [ "$status" -ne 0 ]; then
  echo "read_window.sh: $program:" >&2
  cat "$work/program.log" >&2
fi
exit "$status"
