#!/usr/bin/env bash
# A batch of 16 one-minute 44.1 kHz stereo MP3s to adpcm4 voices with
# `sndconv --any-input`: on every core (the default) against `--jobs 1`, and
# against a shell loop of ffmpeg making the same 22050 Hz mono IMA ADPCM.
# Wall-time ratios, each the median of 3 rounds that run the three back to
# back, so a neighbour's load falls on all three alike.
set -euo pipefail
build=$(realpath "${1:-build}")
sndconv="$build/converter/sndconv"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
files=()
for i in $(seq -w 1 16); do
  # A different tone in each, pink noise in the other channel.
  ffmpeg -nostdin -v error -y \
    -f lavfi -i "sine=frequency=$((200 + 10#$i * 40)):sample_rate=44100:duration=60" \
    -f lavfi -i "anoisesrc=color=pink:sample_rate=44100:duration=60:amplitude=0.1:seed=$i" \
    -filter_complex "[0][1]amerge=inputs=2" -c:a libmp3lame -b:a 192k "$tmp/rec$i.mp3"
  files+=("$tmp/rec$i.mp3")
done

# Milliseconds of wall time a command takes.
wall_ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
ffmpeg_loop() {
  for f in "${files[@]}"; do
    ffmpeg -nostdin -v error -y -i "$f" -ar 22050 -ac 1 -c:a adpcm_ima_wav "${f%.mp3}.ff.wav"
  done
}
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }

par=() ser=() ff=()
for round in 1 2 3; do
  par+=("$(wall_ms "$sndconv" --any-input --encoding adpcm4 "${files[@]}")")
  ser+=("$(wall_ms "$sndconv" --any-input --encoding adpcm4 --jobs 1 "${files[@]}")")
  ff+=("$(wall_ms ffmpeg_loop)")
done
n=$(ls "$tmp"/*.TRV | wc -l)
[ "$n" = 16 ] || { echo "batch: sndconv made $n voice files of 16" >&2; exit 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
r_par_ser=() r_par_ff=() r_ser_ff=()
for i in 0 1 2; do
  r_par_ser+=("$(ratio "${par[$i]}" "${ser[$i]}")")
  r_par_ff+=("$(ratio "${par[$i]}" "${ff[$i]}")")
  r_ser_ff+=("$(ratio "${ser[$i]}" "${ff[$i]}")")
done
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r <= g ? "goal met" : "MISSED") }'; }
a=$(median "${r_par_ser[@]}") b=$(median "${r_par_ff[@]}") c=$(median "${r_ser_ff[@]}")
echo "16 one-minute 44.1 kHz stereo MP3s to adpcm4 on $(nproc) cores, wall time (ms) in 3 rounds:"
echo "  sndconv --any-input (every core)  ${par[*]}"
echo "  sndconv --any-input --jobs 1      ${ser[*]}"
echo "  ffmpeg -ar 22050 -ac 1 -c:a adpcm_ima_wav, one file after another  ${ff[*]}"
echo "  every core / --jobs 1     median $a (rounds ${r_par_ser[*]}; goal at most 0.6: $(verdict "$a" 0.6))"
echo "  every core / ffmpeg loop  median $b (rounds ${r_par_ff[*]}; goal at most 0.3: $(verdict "$b" 0.3))"
echo "  --jobs 1 / ffmpeg loop    median $c (rounds ${r_ser_ff[*]})"
echo "  load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
