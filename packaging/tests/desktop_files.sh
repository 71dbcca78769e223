#!/usr/bin/env bash
# The installed menu entries and AppStream data are valid, and every icon
# they name is installed at every size.
set -euo pipefail
root=$1/root
status=0
for f in "$root"/usr/share/applications/*.desktop; do
  desktop-file-validate "$f" || status=1
  icon=$(sed -n 's/^Icon=//p' "$f")
  for size in 16x16 32x32 48x48 64x64 128x128 256x256; do
    [ -s "$root/usr/share/icons/hicolor/$size/apps/$icon.png" ] || { echo "no $size icon $icon"; status=1; }
  done
  [ -s "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || { echo "no scalable icon $icon"; status=1; }
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$f")
  [ -x "$root/usr/bin/$exec" ] || { echo "$f starts $exec, which is not installed"; status=1; }
  # The programs name their windows' class after themselves: docks match it
  # with the entry.
  wmclass=$(sed -n 's/^StartupWMClass=//p' "$f")
  [ "$wmclass" = "$exec" ] || { echo "$f: StartupWMClass '$wmclass' is not the window class '$exec'"; status=1; }
done
# A recording opened from the file manager (or double-clicked, where the
# converter is its default program) waits in the converter's window for the
# user; the command line alone would convert it at once.
grep -qx 'Exec=sndconv --window %F' "$root"/usr/share/applications/org.example.soundimitator.sndconv.desktop ||
  { echo "the converter's entry does not open the window"; status=1; }
appstreamcli validate --no-net --explain "$root"/usr/share/metainfo/*.metainfo.xml || status=1
appstreamcli validate-tree --no-net "$root" || status=1
exit $status
