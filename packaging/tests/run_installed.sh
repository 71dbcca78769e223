#!/usr/bin/env bash
# Runs both installed programs from the unpacked package with the source and
# build trees hidden behind empty folders (a private mount namespace), so
# that a file read from either of them at run time fails the test. Where no
# mount namespace may be made (a container without the capability), every
# file the programs touch is traced instead, and none may lie in either tree.
# Usage: run_installed.sh DEB_DIR SOURCE_DIR BUILD_DIR
set -euo pipefail
deb_dir=$1
src=$(realpath "$2")
build=$(realpath "$3")

if [ -n "${PACKAGE_TEST_TRACE:-}" ]; then
  unshare_cmd=()  # the fallback, chosen by hand to try it
elif unshare -m true 2>/dev/null; then
  unshare_cmd=(unshare -m --propagation private)
elif unshare -rm true 2>/dev/null; then
  unshare_cmd=(unshare -rm --propagation private)
elif strace -f -o /dev/null true 2>/dev/null; then
  unshare_cmd=()
else
  echo "neither a private mount namespace nor strace here: cannot watch the source tree, skipping"
  exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/package-run.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cp -a "$deb_dir/root" "$tmp/root"
# No installed file names a place in either tree (a compiled-in path, a
# run path into the build folder).
if grep -rlaF -e "$src/" -e "$build/" "$tmp/root"; then
  echo "these installed files name the source or build tree"
  exit 1
fi
mkdir -p "$tmp/work" "$tmp/home"
chmod 700 "$tmp/home"
version=$(cat "$deb_dir/version")
python3 - "$tmp/work/owl.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050)
    w.writeframes(b"".join(struct.pack("<h", int(12000 * math.sin(i / 9.0))) for i in range(11025)))
PY

cat > "$tmp/inside.sh" <<INSIDE
set -euo pipefail
# Given "hidden", the trees have to look empty.
if [ "\${1:-}" = hidden ]; then
  for tree in "$src" "$build"; do
    if [ -e "\$tree" ] && [ -n "\$(ls -A "\$tree")" ]; then echo "\$tree is still visible"; exit 1; fi
  done
fi
export PATH="$tmp/root/usr/bin:/usr/bin:/bin" HOME="$tmp/home" QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$tmp/home"
cd "$tmp/work"
set -x
[ "\$(command -v sndconv)" = "$tmp/root/usr/bin/sndconv" ]
sndconv --help > help.txt
grep -q -- --encoding help.txt
sndconv --encoding adpcm4 --gate 127:20 owl.wav
[ "\$(head -c 4 owl.TRV)" = TRVL ]
sndload --help > help.txt || true
grep -q inspect help.txt
# The translation travels inside the programs: Russian help with the trees
# hidden, and both manual pages installed.
env -u LC_ALL -u LC_MESSAGES LANG=ru_RU.UTF-8 sndload build --help > help.txt
grep -q "Использование: sndload build" help.txt
env -u LC_ALL -u LC_MESSAGES LANG=ru_RU.UTF-8 sndconv --help > help.txt
grep -q "^использование: sndconv" help.txt
for page in sndconv sndload; do
  zcat "$tmp/root/usr/share/man/man1/\$page.1.gz" > page.txt
  grep -q "^\\.SH NAME" page.txt
  zcat "$tmp/root/usr/share/man/ru/man1/\$page.1.gz" > page.txt
  grep -q "^\\.SH ИМЯ" page.txt
done
sndload --version > version.txt
grep -qF "${version%-*}" version.txt
sndload build --model A owl.TRV --output a.bix
sndload build --model B owl.TRV --output b.bix
sndload inspect b.bix --png pictures
ls pictures/*.png > /dev/null
# The windows start and keep running until stopped, also with files to open
# (as a file manager starts them). All four at once, each stopped after 5 s.
printf 'owl.TRV\r\n' > set.txt
made=\$(stat -c %y owl.TRV)
commands=(sndconv "sndconv --window owl.wav" sndload "sndload owl.TRV set.txt b.bix")
pids=()
for command in "\${commands[@]}"; do
  timeout 5 \$command &
  pids+=(\$!)
done
for i in "\${!commands[@]}"; do
  status=0
  wait "\${pids[\$i]}" || status=\$?
  [ "\$status" -eq 124 ] || { echo "\${commands[\$i]}: the window ended with \$status"; exit 1; }
done
# The recording the converter's window was opened with waits there until
# the user converts it: its voice file is as it was.
[ "\$(stat -c %y owl.TRV)" = "\$made" ] || { echo "the window converted owl.wav unasked"; exit 1; }
INSIDE

if [ ${#unshare_cmd[@]} -eq 0 ]; then
  # bash checks the folder its PWD names: it starts from / with a PWD to match.
  strace -f -qq -e trace=file -o "$tmp/trace" env -C / -u OLDPWD PWD=/ bash "$tmp/inside.sh"
  if grep -F -e "\"$src/" -e "\"$build/" -e "\"$src\"" -e "\"$build\"" "$tmp/trace"; then
    echo "the programs touched the source or build tree"
    exit 1
  fi
  exit 0
fi
# The build folder first: it may lie inside the source tree.
"${unshare_cmd[@]}" bash -c "mount -t tmpfs -o size=1m,mode=0755 hidden '$build' &&
  mount -t tmpfs -o size=1m,mode=0755 hidden '$src' && exec bash '$tmp/inside.sh' hidden"
