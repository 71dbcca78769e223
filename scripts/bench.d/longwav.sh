#!/usr/bin/env bash
# A three-hour 44.1 kHz stereo 16-bit WAV (about 1.9 GB, made here in a
# temporary folder and removed at the end) to an adpcm4 voice with
# `sndconv --any-input`, without and with --normalize: peak memory, and wall
# time against ffmpeg making the same 22050 Hz mono IMA ADPCM. Ratios are the
# median of 3 pairs run back to back.
set -euo pipefail
build=$(realpath "${1:-build}")
sndconv="$build/converter/sndconv"
seconds=${LONGWAV_SECONDS:-10800}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
wav="$tmp/long.wav"
# A tone in one channel, pink noise in the other.
sox -D -n -r 44100 -c 2 -b 16 "$wav" synth "$seconds" sine 440 pinknoise vol 0.3
length="$(awk -v s="$seconds" 'BEGIN { printf "%g", s / 3600 }')-hour"
echo "generated $(du -h "$wav" | cut -f1) of WAV, $length"

# "<wall ms> <peak KiB>" of a command.
measure() {
  /usr/bin/time -o "$tmp/time" -f '%e %M' "$@" >/dev/null 2>&1
  awk '{ printf "%d %d\n", $1 * 1000, $2 }' "$tmp/time"
}
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

report() {
  local label=$1; shift
  local times=() ffs=() ratios=() peak=0 ffpeak=0
  for round in 1 2 3; do
    read -r t m < <(measure "$sndconv" --any-input --encoding adpcm4 "$@" "$wav")
    [ -s "$tmp/long.TRV" ] || { echo "longwav: sndconv made no voice file" >&2; exit 1; }
    read -r ft fm < <(measure ffmpeg -nostdin -y -i "$wav" -ar 22050 -ac 1 -c:a adpcm_ima_wav "$tmp/ff.wav")
    times+=("$t") ffs+=("$ft") ratios+=("$(ratio "$t" "$ft")")
    [ "$m" -gt "$peak" ] && peak=$m
    [ "$fm" -gt "$ffpeak" ] && ffpeak=$fm
  done
  local r
  r=$(median "${ratios[@]}")
  echo "$label"
  echo "  sndconv  ${times[*]} ms, peak $((peak / 1024)) MiB (goal under 100 MiB: $([ "$peak" -lt 102400 ] && echo met || echo MISSED))"
  echo "  ffmpeg   ${ffs[*]} ms, peak $((ffpeak / 1024)) MiB"
  echo "  sndconv / ffmpeg median $r (rounds ${ratios[*]}; goal no slower: $(awk -v r="$r" 'BEGIN { print (r <= 1 ? "met" : "MISSED") }'))"
}
report "$length 44.1 kHz stereo WAV to adpcm4:"
report "$length 44.1 kHz stereo WAV to adpcm4 with --normalize:" --normalize
echo "  load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
