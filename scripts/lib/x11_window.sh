# Helpers for the screenshot scripts, which run on a bare X server (Xvfb, no
# window manager): there a window has no frame and its client area is the
# whole window. A script in scripts/screenshots.d/ starts with
#
#   set -euo pipefail
#   source "$(dirname "$0")/../lib/x11_window.sh"
#   screenshot_script "$@"
#
# and one that opens a real window goes on with at_scales (each scale on an X
# server of its own) and window_session, then start_window, capture_window and
# stop_program for each window it shows.

# Sets build (the build folder: the script's argument, build/ by default) and
# self (the script), and enters the source tree.
screenshot_script() {
  build=$(realpath "${1:-build}")
  self=$(realpath "$0")
  cd "$(dirname "$self")/../.."
}

# Runs the script again under a bare X server of its own for each
# SCALE:SCREEN given (1:1024x768x24), with SHOT_SCALE set to the scale, and
# ends the script; in such a run it returns at once.
at_scales() {
  [ -z "${SHOT_SCALE:-}" ] || return 0
  local pair
  for pair in "$@"; do
    SHOT_SCALE=${pair%%:*} in_xvfb "${pair#*:}" bash "$self" "$build"
  done
  exit 0
}

# In a run at one scale: scale, and a scratch folder work where the program
# keeps its settings; Qt draws on the X server at that scale, and the program
# still running ($app) is ended and work removed when the script ends.
window_session() {
  scale=$SHOT_SCALE
  work=$(mktemp -d)
  app=""
  trap '[ -n "$app" ] && kill "$app" 2>/dev/null; rm -rf "$work"' EXIT
  export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale XDG_CONFIG_HOME=$work
}

# Starts the command after the caption $1 in the background as app and waits
# for its window with that caption, whose id becomes window.
start_window() {
  local caption=$1
  shift
  "$@" &
  app=$!
  window=$(wait_for_window "$caption")
}

# Ends the program start_window started.
stop_program() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}

# Saves window $1 as the picture $2 in the screenshot folder, once the window
# has had time to finish its first paint.
capture_window() {
  local id=$1 name=$2
  sleep 1
  import -window "$id" "$(screenshot_dir)/$name"
}

# A few voice files in folder $1 and the list voices.txt naming them: a
# 512-byte header ("TRVL", data length, samples, milliseconds, encoding) and
# silent data.
write_sample_voices() {
  python3 - "$1" <<'PY'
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
}

# Prints the id of the first top-level window with exactly this caption,
# waiting up to ninety seconds (a loaded machine under the sanitizers starts
# Qt slowly); fails if none does, saying which windows there were and whether
# the program ($app, when the caller set it) still runs.
wait_for_window() {
  local caption=$1 id=""
  for _ in $(seq 1 900); do
    id=$(xwininfo -root -tree | grep -F "\"$caption\"" | awk '{print $1}' | head -n1 || true)
    [ -n "$id" ] && break
    if [ -n "${app:-}" ] && ! kill -0 "$app" 2>/dev/null; then
      echo "the program ended before its window \"$caption\" appeared" >&2
      return 1
    fi
    sleep 0.1
  done
  if [ -z "$id" ]; then
    echo "no window with the caption \"$caption\"; the named windows are:" >&2
    xwininfo -root -tree | grep -F '"' | grep -v '(has no name)' | head -n 20 >&2 || true
    if [ -n "${app:-}" ] && kill -0 "$app" 2>/dev/null; then
      echo "the program (pid $app) still runs:" >&2
      grep -E '^(State|Threads|voluntary)' "/proc/$app/status" >&2 || true
      cat "/proc/$app/wchan" >&2 2>/dev/null && echo >&2
    fi
    return 1
  fi
  echo "$id"
}

# Fails unless window $1 has a client area of $2 x $3 pixels.
expect_client_size() {
  local id=$1 width=$2 height=$3 info w h
  info=$(xwininfo -id "$id")
  w=$(awk '/Width:/ {print $2}' <<<"$info")
  h=$(awk '/Height:/ {print $2}' <<<"$info")
  if [ "$w" != "$width" ] || [ "$h" != "$height" ]; then
    echo "client area is ${w} x ${h}, expected ${width} x ${height}" >&2
    return 1
  fi
}

# Where the pictures go: docs/ unless SCREENSHOT_DIR says otherwise (the
# window tests put them into a scratch folder).
screenshot_dir() {
  local dir=${SCREENSHOT_DIR:-docs}
  mkdir -p "$dir"
  realpath "$dir"
}

# Without a session bus libdbus would start one for the X display: it forks
# the multithreaded program and, in the child, allocates before it execs,
# which under AddressSanitizer can wait forever on a lock another thread held
# at the fork. The windows need no session bus here, so they are told of one
# that is not there.
no_session_bus() {
  export DBUS_SESSION_BUS_ADDRESS="unix:path=${TMPDIR:-/tmp}/soundimitator-no-session-bus"
}

# Runs a command under its own bare X server of screen size $1 and returns its
# status. The display is a random one well above those desktops and other
# servers take (another X server of this machine, weston's Xwayland, may own
# a low one without its lock file), tried again where it is taken; the server
# says when it is ready (-displayfd) and is gone before this returns, so the
# next run never meets it shutting down.
in_xvfb() {
  # Now and then a program cannot connect to a server that has just answered
  # xwininfo ("could not connect to display"); a failed run is tried once
  # more on a new server, so only a failure that repeats fails the check.
  if ! xvfb_once "$@"; then
    echo "in_xvfb: failed; once more on a new X server" >&2
    xvfb_once "$@"
  fi
}

xvfb_once() {
  local screen=$1 dir server number="" rc=0
  shift
  no_session_bus
  dir=$(mktemp -d)
  for _ in $(seq 1 20); do
    number=$((1000 + RANDOM % 30000))
    : >"$dir/display"
    Xvfb ":$number" -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
    server=$!
    for _ in $(seq 1 300); do
      [ -s "$dir/display" ] && break
      kill -0 "$server" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$dir/display" ] && DISPLAY=":$number" xwininfo -root >/dev/null 2>&1; then
      break
    fi
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
  done
  if [ -z "$server" ]; then
    echo "Xvfb did not start: $(cat "$dir/log")" >&2
    rm -rf "$dir"
    return 1
  fi
  DISPLAY=":$number" "$@" || rc=$?
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$dir"
  return "$rc"
}

# Fails unless window $1 lies wholly on the screen.
expect_on_screen() {
  local id=$1 info root x y w h sw sh
  info=$(xwininfo -id "$id")
  root=$(xwininfo -root)
  x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
  w=$(awk '/Width:/ {print $2}' <<<"$info")
  h=$(awk '/Height:/ {print $2}' <<<"$info")
  sw=$(awk '/Width:/ {print $2}' <<<"$root")
  sh=$(awk '/Height:/ {print $2}' <<<"$root")
  if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt "$sw" ] || [ $((y + h)) -gt "$sh" ]; then
    echo "window at $x,$y, $w x $h, is not wholly on the $sw x $sh screen" >&2
    return 1
  fi
}

# Fails unless window $1 carries the program's desktop identity: the window
# class of its menu entry (StartupWMClass) and its icon at every size it is
# drawn at (PROGRAM_ICON_SIZES in cmake/Icons.cmake).
expect_identity() {
  local id=$1 class=$2 wmclass sizes icons
  wmclass=$(xprop -id "$id" WM_CLASS)
  if [ "$wmclass" != "WM_CLASS(STRING) = \"$class\", \"$class\"" ]; then
    echo "window class is $wmclass, expected $class" >&2
    return 1
  fi
  sizes=$(sed -n 's/^set(PROGRAM_ICON_SIZES \(.*\))$/\1/p' cmake/Icons.cmake | wc -w)
  # The whole property: the largest icons alone pass xprop's usual limit.
  icons=$(xprop -len 100000000 -id "$id" _NET_WM_ICON | grep -c 'Icon (' || true)
  if [ "$icons" = 0 ]; then
    echo "the window has no icon" >&2
    return 1
  fi
  if [ "$sizes" = 0 ] || [ "$icons" != "$sizes" ]; then
    echo "the window has its icon at $icons sizes, not at the $sizes it is drawn at" >&2
    return 1
  fi
}
