#!/usr/bin/env bash
# A three-hour 44.1 kHz stereo 16-bit WAV (about 1.9 GB, made here in a
# temporary folder and removed at the end) to an adpcm4 voice with
# `sndconv --any-input`, without and with --normalize: peak memory, and wall
# time against ffmpeg making the same 22050 Hz mono IMA ADPCM. Ratios are the
# median of 3 pairs run back to back.
set -euo pipefail
build=$(realpath "${1:-build}")
sndconv="$build/converter/sndconv"
hours=${LONGWAV_HOURS:-3}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
wav="$tmp/long.wav"
# A tone in one channel, pink noise in the other.
sox -D -n -r 44100 -c 2 -b 16 "$wav" synth "$((hours * 3600))" sine 440 pinknoise vol 0.3
echo "generated $(du -h "$wav" | cut -f1) of WAV, $hours h"

# "<wall ms> <peak KiB>" of a command.
measure() {
  local out
  out=$( { /usr/bin/time -f '%e %M' "$@" >/dev/null 2>/dev/null; } 2>&1 | tail -1)
  awk -v e="${out% *}" -v m="${out#* }" 'BEGIN { printf "%d %d\n", e * 1000, m }'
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
report "$hours-hour 44.1 kHz stereo WAV to adpcm4:"
report "$hours-hour 44.1 kHz stereo WAV to adpcm4 with --normalize:" --normalize
echo "  load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
