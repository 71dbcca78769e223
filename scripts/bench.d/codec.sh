#!/usr/bin/env bash
# The codec in samples per second, and a whole ADPCM conversion with sndconv
# against sox and ffmpeg encoding the same 10-minute recording to IMA ADPCM.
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

# The tools take turns, round after round, so a neighbour's build falls on
# all of them alike; each one's figure is its best round by CPU time (user +
# system, every thread counted): the build machine is shared, and wall time
# there measures the neighbours as much as the tool. Wall time of that round
# is shown beside it.
rounds=${CODEC_BENCH_ROUNDS:-5}
declare -A cpu wall
# "<cpu ms> <wall ms>" of one run.
run_ms() {
  local t w u s
  t=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1 )
  read -r w u s <<<"$t"
  awk -v w="$w" -v u="$u" -v s="$s" 'BEGIN { printf "%d %d\n", (u + s) * 1000, w * 1000 }'
}
keep_best() {
  local name=$1 c w
  shift
  read -r c w < <(run_ms "$@")
  if [ -z "${cpu[$name]:-}" ] || [ "$c" -lt "${cpu[$name]}" ]; then cpu[$name]=$c; wall[$name]=$w; fi
}
for _ in $(seq "$rounds"); do
  keep_best sndconv "$sndconv" --encoding adpcm4 "$tmp/in.wav"
  keep_best ffmpeg ffmpeg -nostdin -y -i "$tmp/in.wav" -c:a adpcm_ima_wav "$tmp/ffmpeg.wav"
  keep_best sox sox "$tmp/in.wav" -e ima-adpcm "$tmp/sox.wav"
done
[ -s "$tmp/in.TRV" ] || { echo "codec: sndconv made no voice file" >&2; exit 1; }

awk -v c="${cpu[sndconv]}" -v cw="${wall[sndconv]}" -v f="${cpu[ffmpeg]}" -v fw="${wall[ffmpeg]}" \
    -v s="${cpu[sox]}" -v sw="${wall[sox]}" -v n="$rounds" 'BEGIN {
  if (c < 1) c = 1
  printf "10 minutes at 22050 Hz to IMA ADPCM, best of %d rounds by CPU time (user + system):\n", n
  printf "  sndconv --encoding adpcm4  %6d ms CPU  %6d ms wall\n", c, cw
  printf "  ffmpeg -c:a adpcm_ima_wav  %6d ms CPU  %6d ms wall  (sndconv %.2fx as fast, target 2.2x%s)\n", f, fw, f / c, ((f / c >= 2.2) ? "" : ", MISSED")
  printf "  sox -e ima-adpcm           %6d ms CPU  %6d ms wall  (sndconv %.1fx as fast, target 10x%s)\n", s, sw, s / c, ((s / c >= 10) ? "" : ", MISSED")
}'
