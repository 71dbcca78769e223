#!/usr/bin/env bash
# A recording of any format: a 10-minute 44.1 kHz stereo MP3 to an adpcm4
# voice with `sndconv --any-input`, against ffmpeg making the same 22050 Hz
# mono IMA ADPCM from it. Each tool's time is the best of 3 runs, in CPU time
# (user + system): the build machine is shared, and wall time there measures
# the neighbours as much as the tool. Wall time is shown beside it.
set -euo pipefail
build=$(realpath "${1:-build}")
sndconv="$build/converter/sndconv"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A tone in one channel and pink noise in the other, so both channels carry
# something the decoder and the mixdown must work on.
ffmpeg -nostdin -v error -y \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=600" \
  -f lavfi -i "anoisesrc=color=pink:sample_rate=44100:duration=600:amplitude=0.1" \
  -filter_complex "[0][1]amerge=inputs=2" -c:a libmp3lame -b:a 192k -compression_level 9 \
  "$tmp/in.mp3"

# "<cpu ms> <wall ms>" of the best of 3 runs by CPU time.
best_ms() {
  local best="" bestWall=""
  for _ in 1 2 3; do
    local t cpu wall
    t=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1 )
    read -r wall user sys <<<"$t"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", (u + s) * 1000 }')
    wall=$(awk -v w="$wall" 'BEGIN { printf "%d", w * 1000 }')
    if [ -z "$best" ] || [ "$cpu" -lt "$best" ]; then best=$cpu; bestWall=$wall; fi
  done
  echo "$best $bestWall"
}

read -r conv convWall < <(best_ms "$sndconv" --any-input --encoding adpcm4 "$tmp/in.mp3")
[ -s "$tmp/in.TRV" ] || { echo "anyinput: sndconv made no voice file" >&2; exit 1; }
read -r ff ffWall < <(best_ms ffmpeg -nostdin -y -i "$tmp/in.mp3" -ar 22050 -ac 1 -c:a adpcm_ima_wav "$tmp/out.wav")

awk -v c="$conv" -v cw="$convWall" -v f="$ff" -v fw="$ffWall" 'BEGIN {
  if (c < 1) c = 1
  printf "10-minute 44.1 kHz stereo MP3 to 22050 Hz mono IMA ADPCM, best of 3 (CPU, wall):\n"
  printf "  sndconv --any-input --encoding adpcm4        %6d ms CPU  %6d ms wall\n", c, cw
  printf "  ffmpeg -ar 22050 -ac 1 -c:a adpcm_ima_wav    %6d ms CPU  %6d ms wall  (sndconv %.2fx as fast, target 1x%s)\n", f, fw, f / c, ((f / c >= 1) ? "" : ", MISSED")
}'
