#!/usr/bin/env bash
# The searching ADPCM encoder (--quality high) against the per-sample one and
# ffmpeg's trellis search (-trellis 8, decoded by ffmpeg), in SNR over a
# corpus made here: speech by espeak-ng in several voices, calls with fast
# pitch sweeps, noise bursts, plucked tones, near-silence and full-scale
# square waves; then the time of a 10-minute recording, sndconv --quality
# high against ffmpeg -trellis 8, side by side.
set -euo pipefail
build=$(realpath "${1:-build}")
sndconv="$build/converter/sndconv"
quality="$build/bench/codec/bench_quality"
[ -x "$quality" ] || { echo "bench_quality not built"; exit 0; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
c="$tmp/corpus"
mkdir -p "$c"

if command -v espeak-ng >/dev/null; then
  speak() {
    local name=$1; shift
    espeak-ng -w "$tmp/s.wav" "$@"
    sox -D -R "$tmp/s.wav" -r 22050 -c 1 -b 16 "$c/speech-$name.wav"
  }
  speak en-m -v en+m3 "The quick brown fox jumps over the lazy dog near the river bank."
  speak en-f -v en+f3 -p 70 "Sound imitators call birds and animals from a small speaker outdoors."
  speak ru-m -v ru "Съешь же ещё этих мягких французских булок, да выпей чаю."
  speak ru-f -v ru+f2 -s 190 "Утка крякает, гусь гогочет, а филин ухает по ночам в лесу."
  speak de -v de+m2 "Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich."
fi
# Pieces made one by one and joined: "name dur type args... [, dur type args...]".
joined() {
  local name=$1; shift
  local parts=() i=0 piece=()
  for a in "$@" ,; do
    if [ "$a" = , ]; then
      sox -D -R -n -r 22050 -c 1 -b 16 -e signed-integer "$tmp/p$i.wav" synth "${piece[@]}"
      parts+=("$tmp/p$i.wav"); piece=(); i=$((i + 1))
    else
      piece+=("$a")
    fi
  done
  sox -D -R "${parts[@]}" "$c/$name.wav"
}
joined sweep-up 2 sine 400-6000 vol 0.6
joined sweep-call 0.15 sine 2000-5000 vol 0.5 , 0.15 sine 5000-1500 vol 0.5 , 0.3 sine 1200-4200 vol 0.5 , 0.15 sine 2000-5000 vol 0.5 , 0.15 sine 5000-1500 vol 0.5
joined trill 2 sine 2500-3500 sine amod 25 vol 0.8
joined noise-bursts 0.2 whitenoise vol 0.7 , 0.3 sine 0 vol 0 , 0.1 pinknoise vol 0.9 , 0.4 brownnoise vol 0.5
joined pluck 1.5 pluck C3 , 1.5 pluck G4 , 1 pluck E5
joined near-silence 2 whitenoise vol 0.0015 , 1 sine 300 vol 0.002
joined square 2 square 440 vol 1.0
joined square-low 2 square 110 vol 1.0

files=()
for f in "$c"/*.wav; do
  ffmpeg -nostdin -loglevel error -y -i "$f" -c:a adpcm_ima_wav -trellis 8 "$tmp/t.wav"
  ffmpeg -nostdin -loglevel error -y -i "$tmp/t.wav" -f s16le "${f%.wav}.ref"
  files+=("$f=${f%.wav}.ref")
done
echo "SNR of the decoded voices against the recording, dB (reference: ffmpeg -trellis 8):"
"$quality" "${files[@]}"

# Speed: a 10-minute recording that moves like speech, side by side.
sox -D -n -r 22050 -c 1 -b 16 -e signed-integer "$tmp/long.wav" \
  synth 600 sine 200-4000 whitenoise vol 0.5
ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
high=$(ms "$sndconv" --encoding adpcm4 --quality high --jobs 1 "$tmp/long.wav")
trellis=$(ms ffmpeg -nostdin -y -i "$tmp/long.wav" -c:a adpcm_ima_wav -trellis 8 "$tmp/long-t.wav")
awk -v h="$high" -v t="$trellis" 'BEGIN {
  if (h < 1) h = 1
  printf "10 minutes at 22050 Hz, searched:\n"
  printf "  sndconv --quality high       %7d ms\n", h
  printf "  ffmpeg -trellis 8            %7d ms  (sndconv %.1fx faster, target 10x%s)\n", t, t / h, ((t / h >= 10) ? "" : ", MISSED")
}'
