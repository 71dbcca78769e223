#!/usr/bin/env bash
# Runs both installed programs from the unpacked package with the source and
# build trees hidden behind empty folders (a private mount namespace), so
# that a file read from either of them at run time fails the test.
# Usage: run_installed.sh DEB_DIR SOURCE_DIR BUILD_DIR
set -euo pipefail
deb_dir=$1
src=$(realpath "$2")
build=$(realpath "$3")

if unshare -m true 2>/dev/null; then
  unshare_cmd=(unshare -m --propagation private)
elif unshare -rm true 2>/dev/null; then
  unshare_cmd=(unshare -rm --propagation private)
else
  echo "no private mount namespace here: cannot hide the source tree, skipping"
  exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/package-run.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cp -a "$deb_dir/root" "$tmp/root"
mkdir -p "$tmp/work" "$tmp/home"
version=$(cat "$deb_dir/version")
python3 - "$tmp/work/owl.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050)
    w.writeframes(b"".join(struct.pack("<h", int(12000 * math.sin(i / 9.0))) for i in range(11025)))
PY

cat > "$tmp/inside.sh" <<INSIDE
set -euo pipefail
for hidden in "$src" "$build"; do
  if [ -e "\$hidden" ] && [ -n "\$(ls -A "\$hidden")" ]; then echo "\$hidden is still visible"; exit 1; fi
done
export PATH="$tmp/root/usr/bin:/usr/bin:/bin" HOME="$tmp/home" QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$tmp/home"
cd "$tmp/work"
set -x
[ "\$(command -v sndconv)" = "$tmp/root/usr/bin/sndconv" ]
sndconv --help | grep -q -- --encoding
sndconv --encoding adpcm4 --gate 127:20 owl.wav
[ "\$(head -c 4 owl.TRV)" = TRVL ]
sndload --help > help.txt || true
grep -q inspect help.txt
sndload --version | grep -qF "${version%-*}"
sndload build --model A owl.TRV --output a.bix
sndload build --model B owl.TRV --output b.bix
sndload inspect b.bix --png pictures
ls pictures/*.png > /dev/null
# The windows start and keep running until stopped, the loader's also with
# files to open (as a file manager starts it).
printf 'owl.TRV\r\n' > set.txt
for command in sndconv sndload "sndload owl.TRV set.txt b.bix"; do
  status=0
  timeout 5 \$command || status=\$?
  [ "\$status" -eq 124 ] || { echo "\$command: the window ended with \$status"; exit 1; }
done
INSIDE

# The build folder first: it may lie inside the source tree.
"${unshare_cmd[@]}" bash -c "mount -t tmpfs -o size=1m,mode=0755 hidden '$build' &&
  mount -t tmpfs -o size=1m,mode=0755 hidden '$src' && exec bash '$tmp/inside.sh'"
