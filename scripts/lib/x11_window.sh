# Helpers for the screenshot scripts, which run on a bare X server (xvfb-run,
# no window manager): there a window has no frame and its client area is the
# whole window.

# Prints the id of the first top-level window with exactly this caption,
# waiting up to thirty seconds (a loaded machine starts Qt slowly); fails if none does.
wait_for_window() {
  local caption=$1 id=""
  for _ in $(seq 1 300); do
    id=$(xwininfo -root -tree | grep -F "\"$caption\"" | awk '{print $1}' | head -n1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  if [ -z "$id" ]; then
    echo "no window with the caption \"$caption\"" >&2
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
under_xvfb() {
  local screen=$1
  shift
  exec flock "${TMPDIR:-/tmp}/soundimitator-xvfb.lock" xvfb-run -a -s "-screen 0 $screen" "$@"
}
