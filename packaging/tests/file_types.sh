#!/usr/bin/env bash
# With the package's file types and menu entries installed in a private data
# folder, GIO (which honours shared-mime-info) recognises a voice file, card
# images and voice lists, and offers the loader for each of them.
set -euo pipefail
root=$1/root
tmp=$(mktemp -d "${TMPDIR:-/tmp}/package-mime.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/data/mime/packages" "$tmp/data/applications" "$tmp/files"
cp "$root"/usr/share/mime/packages/*.xml "$tmp/data/mime/packages/"
cp "$root"/usr/share/applications/*.desktop "$tmp/data/applications/"
# GIO offers only programs it finds on the PATH.
export XDG_DATA_HOME="$tmp/data" XDG_DATA_DIRS=/usr/share PATH="$root/usr/bin:$PATH"
update-mime-database "$tmp/data/mime"
update-desktop-database "$tmp/data/applications"

cd "$tmp/files"
{ printf 'TRVL'; head -c 508 /dev/zero; } > owl.trv
cp owl.trv OWL.TRV
cp owl.trv owl-without-extension
head -c 32768 /dev/zero > card.bix
cp card.bix card.bie
printf 'owl.trv\r\nbird.trv\r\n' > set.txt
cp set.txt set.pls

# The Debian Python: python3-gi belongs to it.
/usr/bin/python3 - <<'PY'
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio

# file, expected type
cases = [
    ("owl.trv", "audio/x-soundimitator-voice"),
    ("OWL.TRV", "audio/x-soundimitator-voice"),
    ("owl-without-extension", "audio/x-soundimitator-voice"),
    ("card.bix", "application/x-soundimitator-image"),
    ("card.bie", "application/x-soundimitator-image"),
    ("set.txt", "text/plain"),
    ("set.pls", "audio/x-scpls"),
]
loader = "org.example.soundimitator.sndload.desktop"
failed = False
for name, expected in cases:
    info = Gio.File.new_for_path(name).query_info("standard::content-type", 0, None)
    got = info.get_content_type()
    handlers = [a.get_id() for a in Gio.AppInfo.get_all_for_type(got)]
    ok = got == expected and loader in handlers
    failed |= not ok
    print(f"{'ok ' if ok else 'BAD'} {name}: {got} (expected {expected}), opened by {handlers}")
raise SystemExit(1 if failed else 0)
PY
