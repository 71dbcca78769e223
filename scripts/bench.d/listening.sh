#!/usr/bin/env bash
# The wait before a voice is heard: PlayVoice on a 60-second Adpcm4 voice to
# the first samples the sound server takes, through a PulseAudio server of
# its own with a null sink (without one, only the loader's part is timed).
set -euo pipefail
build=$(realpath "${1:-build}")
bench="$build/bench/listening/bench_listening"
[ -x "$bench" ] || { echo "listening: $bench not built"; exit 0; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/listening-bench.XXXXXX")
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$tmp/run" "$tmp/home" "$tmp/config"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" XDG_CONFIG_HOME="$tmp/config"
printf 'autospawn = no\nenable-shm = no\n' > "$tmp/client.conf"
export PULSE_CLIENTCONFIG="$tmp/client.conf" PULSE_SERVER="unix:$tmp/run/native"

if command -v pulseaudio >/dev/null; then
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
    -L "module-null-sink sink_name=bench rate=22050 channels=1 format=s16le" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$tmp/run/native" >"$tmp/server.log" 2>&1 &
  server=$!
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
fi
"$bench"
