#!/usr/bin/env bash
# The converter's mnemonics from a real keyboard on a real X server, under
# either layout: with the Latin layout active the key of "л" reports "k",
# and Alt with it must still switch "Любой формат" (Alt+Л); with the Russian
# layout active it reports "л" (and Qt may report "k" beside it). The keys go
# through the X server (xdotool), the state is read back over AT-SPI.
# Usage: latin_keys.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build}")
self=$(realpath "$0")
cd "$(dirname "$self")/../.."
source scripts/lib/x11_window.sh

if [ -z "${LATIN_KEYS_INNER:-}" ]; then
  # The active layout is the first: the Latin one, then the Russian one.
  LATIN_KEYS_INNER="us,ru k" in_xvfb 1024x768x24 dbus-run-session -- bash "$self" "$build"
  LATIN_KEYS_INNER="ru,us Cyrillic_el" in_xvfb 1024x768x24 dbus-run-session -- bash "$self" "$build"
  exit 0
fi
read -r layouts key <<<"$LATIN_KEYS_INNER"

work=$(mktemp -d)
app=""
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
export HOME=$work XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work/run
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
setxkbmap -layout "$layouts"
"$build/converter/sndconv" >"$work/program.log" 2>&1 &
app=$!
id=$(wait_for_window "Конвертор Wav->Trv")
state() { /usr/bin/python3 scripts/accessibility/check_state.py sndconv "Любой формат"; }
before=$(state)
# No window manager here: the window is given the keyboard directly.
xdotool windowfocus --sync "$id"
sleep 0.3
xdotool key "alt+$key"
after=""
for _ in $(seq 1 30); do
  after=$(state)
  [ "$after" != "$before" ] && break
  sleep 0.1
done
echo "latin_keys.sh: layouts $layouts, Alt with the key of л: \"Любой формат\" $before -> $after"
if [ "$before" != unchecked ] || [ "$after" != checked ]; then
  echo "latin_keys.sh: the mnemonic did not act under layouts $layouts" >&2
  cat "$work/program.log" >&2
  exit 1
fi
