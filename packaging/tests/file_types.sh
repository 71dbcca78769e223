#!/usr/bin/env bash
# With the package's file types and menu entries installed in a private data
# folder, GIO (which honours shared-mime-info) recognises a voice file, card
# images, voice lists and recordings. The loader is offered for voices and
# images (and is their default); the converter for the recordings it
# converts; neither takes text files or playlists, which keep their own
# programs (lists still open in the loader from its command line, a drop or
# its list button).
set -euo pipefail
root=$1/root
tmp=$(mktemp -d "${TMPDIR:-/tmp}/package-mime.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/data/mime/packages" "$tmp/data/applications" "$tmp/files" "$tmp/config"
cp "$root"/usr/share/mime/packages/*.xml "$tmp/data/mime/packages/"
cp "$root"/usr/share/applications/*.desktop "$tmp/data/applications/"
# GIO offers only programs it finds on the PATH; no default chosen by the
# user of this machine may interfere.
export XDG_DATA_HOME="$tmp/data" XDG_DATA_DIRS=/usr/share XDG_CONFIG_HOME="$tmp/config" \
  XDG_CONFIG_DIRS="$tmp/config" PATH="$root/usr/bin:$PATH"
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
for recording in crane.wav crane.mp3 crane.flac crane.ogg crane.aiff; do
  ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=0.2 -ar 22050 "$recording"
done

# The Debian Python: python3-gi belongs to it.
/usr/bin/python3 - <<'PY'
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio

loader = "org.example.soundimitator.sndload.desktop"
converter = "org.example.soundimitator.sndconv.desktop"
# file, expected type (None: whatever the system says), the program that
# opens it by default (None: neither of ours)
cases = [
    ("owl.trv", "audio/x-soundimitator-voice", loader),
    ("OWL.TRV", "audio/x-soundimitator-voice", loader),
    ("owl-without-extension", "audio/x-soundimitator-voice", loader),
    ("card.bix", "application/x-soundimitator-image", loader),
    ("card.bie", "application/x-soundimitator-image", loader),
    ("set.txt", "text/plain", None),
    ("set.pls", "audio/x-scpls", None),
    ("crane.wav", "audio/x-wav", converter),
    ("crane.mp3", "audio/mpeg", converter),
    ("crane.flac", "audio/flac", converter),
    ("crane.ogg", None, converter),
    ("crane.aiff", "audio/x-aiff", converter),
]
failed = False
for name, expected, opener in cases:
    info = Gio.File.new_for_path(name).query_info("standard::content-type", 0, None)
    got = info.get_content_type()
    handlers = [a.get_id() for a in Gio.AppInfo.get_all_for_type(got)]
    default = Gio.AppInfo.get_default_for_type(got, False)
    default = default.get_id() if default else None
    ours = [h for h in handlers if h in (loader, converter)]
    ok = (expected is None or got == expected) and ours == ([opener] if opener else []) and \
        (opener is None or default == opener)
    failed |= not ok
    print(f"{'ok ' if ok else 'BAD'} {name}: {got} (expected {expected}), default {default}, ours {ours}")
raise SystemExit(1 if failed else 0)
PY
