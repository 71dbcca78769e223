#!/usr/bin/env bash
# One loudness for a set: 12 recordings spread over 25 dB of loudness and
# 0.2 to 20 s long, converted with --loudness -16 (ADPCM, high quality), the
# voices decoded and measured with ffmpeg's ebur128 filter (integrated; a
# clip under 0.4 s looped to 3 s). Every voice should read -16 within 1 LU,
# except those sndconv names as held back by the peak ceiling, and none
# above -1 dBTP.
set -euo pipefail
build=$(realpath "${1:-build}")
sndconv="$build/converter/sndconv"
decode="$build/bench/codec/bench_quality"
[ -x "$decode" ] && [ -x "$sndconv" ] || { echo "sndconv or bench_quality not built"; exit 0; }
target=-16

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
c="$tmp/set"
mkdir -p "$c"
mk() { local name=$1; shift; sox -D -R -n -r 22050 -c 1 -b 16 -e signed-integer "$c/$name.wav" "$@"; }
if command -v espeak-ng >/dev/null; then
  say() {
    local name=$1 vol=$2; shift 2
    espeak-ng -w "$tmp/s.wav" "$@"
    sox -D -R "$tmp/s.wav" -r 22050 -c 1 -b 16 "$c/$name.wav" vol "$vol"
  }
  say speech-quiet 0.05 -v en+m3 "A quiet voice from far away, calling across the field."
  say speech-loud 1.0 -v ru+f2 "Громкий голос совсем рядом: выходи, пора!"
  say speech-long 0.2 -v de+m2 "Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich, und dann noch einmal zurück, langsam und mit vielen Pausen, bis der Abend kommt."
  sox -D -R "$c/speech-long.wav" "$c/speech-20s.wav" repeat 4 trim 0 20
  rm "$c/speech-long.wav"
fi
mk call-sweep synth 1.5 sine 1200-4200 vol 0.3
mk trill synth 2 sine 2500-3500 sine amod 25 vol 0.06
mk noise-burst synth 0.8 whitenoise vol 0.9
mk pluck synth 4 pluck C3 vol 0.1
mk chirp-short synth 0.2 sine 2000-5000 vol 0.5
mk noise-short synth 0.3 pinknoise vol 0.05
mk square synth 1 square 440 vol 0.5
mk hum synth 5 sine 440 vol 0.02
mk clicks synth 3 square 10 vol 0.9 highpass 3000

# Each recording's own loudness first, to show the spread.
measure() {  # raw file at 22050 Hz: "I TP"
  local raw=$1 seconds loop=()
  seconds=$(awk -v b="$(stat -c %s "$raw")" 'BEGIN { printf "%.3f", b / 2 / 22050 }')
  if awk -v s="$seconds" 'BEGIN { exit !(s < 0.4) }'; then loop=(-stream_loop -1); fi
  ffmpeg -nostdin -nostats -hide_banner "${loop[@]}" -f s16le -ar 22050 -ac 1 -i "$raw" -t 3 \
    -filter_complex ebur128=peak=true -f null - 2>&1 |
    awk '/Integrated loudness:/ { f = 1 } f && /I:/ { i = $2 } /True peak:/ { t = 1 } t && /Peak:/ { p = $2 } END { print i, p }'
}
# A long clip is measured whole, not just its first 3 s.
measure_whole() {
  local raw=$1 seconds
  seconds=$(awk -v b="$(stat -c %s "$raw")" 'BEGIN { printf "%.3f", b / 2 / 22050 }')
  if awk -v s="$seconds" 'BEGIN { exit !(s < 0.4) }'; then measure "$raw"; return; fi
  ffmpeg -nostdin -nostats -hide_banner -f s16le -ar 22050 -ac 1 -i "$raw" \
    -filter_complex ebur128=peak=true -f null - 2>&1 |
    awk '/Integrated loudness:/ { f = 1 } f && /I:/ { i = $2 } /True peak:/ { t = 1 } t && /Peak:/ { p = $2 } END { print i, p }'
}

"$sndconv" --encoding adpcm4 --quality high --loudness "$target" "$c"/*.wav >"$tmp/out" 2>"$tmp/err" || true
printf "%-16s %7s %9s %9s %9s  %s\n" recording seconds "in LUFS" "out LUFS" "out dBTP" note
worst=0 over=0 named=0 spread_lo=0 spread_hi=-99 first=1
for f in "$c"/*.wav; do
  name=$(basename "$f" .wav)
  sox -D "$f" -t raw "$tmp/in.raw"
  read -r in_i _ < <(measure_whole "$tmp/in.raw")
  "$decode" --decode "$c/$name.TRV" "$tmp/out.raw"
  read -r out_i out_tp < <(measure_whole "$tmp/out.raw")
  seconds=$(awk -v b="$(stat -c %s "$tmp/in.raw")" 'BEGIN { printf "%.2f", b / 2 / 22050 }')
  note=""
  if grep -qF "$f" "$tmp/err"; then note=$(grep -F "$f" "$tmp/err" | sed 's/: .*//'); named=$((named + 1)); fi
  printf "%-16s %7s %9s %9s %9s  %s\n" "$name" "$seconds" "$in_i" "$out_i" "$out_tp" "$note"
  echo "$in_i $out_i $out_tp ${note:+named}" >>"$tmp/figures"
done
awk -v t="$target" '{
    if (NR == 1 || $1 < lo) lo = $1; if (NR == 1 || $1 > hi) hi = $1
    d = $2 - t; if (d < 0) d = -d
    if ($4 != "named" && d > worst) worst = d
    if ($4 != "named" && d > 1) missed++
    if ($3 > -1 + 0.05) over++
  } END {
    printf "input spread %.1f dB; largest deviation of a voice not named %.2f LU (goal 1)%s; voices above -1 dBTP: %d%s\n",
      hi - lo, worst, (missed ? ", MISSED" : ""), over, (over ? ", MISSED" : "")
  }' "$tmp/figures"
