#!/usr/bin/env bash
# The codec in samples per second, and a whole ADPCM conversion with sndconv
# against sox and ffmpeg encoding the same 10-minute recording to IMA ADPCM.
# Each tool's time is the best of 3 runs.
set -euo pipefail
build=$(realpath "${1:-build}")
sndconv="$build/converter/sndconv"
bench="$build/bench/codec/bench_codec"

if [ -x "$bench" ]; then
  "$bench" --benchmark_min_time=0.5
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A sweep with some noise on it, so the step index keeps moving as in speech.
sox -D -n -r 22050 -c 1 -b 16 -e signed-integer "$tmp/in.wav" \
  synth 600 sine 200-4000 whitenoise vol 0.5

best_ms() {
  local best=""
  for _ in 1 2 3; do
    local start end ms
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

conv=$(best_ms "$sndconv" --encoding adpcm4 "$tmp/in.wav")
sox_ms=$(best_ms sox "$tmp/in.wav" -e ima-adpcm "$tmp/sox.wav")
ffmpeg_ms=$(best_ms ffmpeg -nostdin -y -i "$tmp/in.wav" -c:a adpcm_ima_wav "$tmp/ffmpeg.wav")

awk -v c="$conv" -v s="$sox_ms" -v f="$ffmpeg_ms" 'BEGIN {
  if (c < 1) c = 1
  printf "10 minutes at 22050 Hz to IMA ADPCM, best of 3:\n"
  printf "  sndconv --encoding adpcm4  %6d ms\n", c
  printf "  ffmpeg -c:a adpcm_ima_wav  %6d ms  (sndconv %.1fx faster, target 2x%s)\n", f, f / c, ((f / c >= 2) ? "" : ", MISSED")
  printf "  sox -e ima-adpcm           %6d ms  (sndconv %.1fx faster, target 10x%s)\n", s, s / c, ((s / c >= 10) ? "" : ", MISSED")
}'
