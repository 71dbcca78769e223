# Helpers for the screenshot scripts, which run on a bare X server (xvfb-run,
# no window manager): there a window has no frame and its client area is the
# whole window.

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

# Runs a command under its own bare X server. xvfb-run -a picks a free display
# number, but two runs starting together can pick the same one; the lock
# makes the window checks of parallel test runs take turns.
#
# Without a session bus libdbus would start one for the X display: it forks
# the multithreaded program and, in the child, allocates before it execs,
# which under AddressSanitizer can wait forever on a lock another thread held
# at the fork. The windows need no session bus here, so they are told of one
# that is not there.
no_session_bus() {
  export DBUS_SESSION_BUS_ADDRESS="unix:path=${TMPDIR:-/tmp}/soundimitator-no-session-bus"
}

under_xvfb() {
  local screen=$1
  shift
  no_session_bus
  exec flock "${TMPDIR:-/tmp}/soundimitator-xvfb.lock" xvfb-run -a -s "-screen 0 $screen" "$@"
}

# The same, coming back afterwards: for a script that looks at its windows on
# several screens in turn.
in_xvfb() {
  local screen=$1
  shift
  no_session_bus
  flock "${TMPDIR:-/tmp}/soundimitator-xvfb.lock" xvfb-run -a -s "-screen 0 $screen" "$@"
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
# class of its menu entry (StartupWMClass) and an icon.
expect_identity() {
  local id=$1 class=$2 wmclass
  wmclass=$(xprop -id "$id" WM_CLASS)
  if [ "$wmclass" != "WM_CLASS(STRING) = \"$class\", \"$class\"" ]; then
    echo "window class is $wmclass, expected $class" >&2
    return 1
  fi
  if [[ "$(xprop -id "$id" _NET_WM_ICON)" != *"Icon ("* ]]; then
    echo "the window has no icon" >&2
    return 1
  fi
}
