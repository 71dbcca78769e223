#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the two
# programs need. Does nothing when all of them are present already.
set -euo pipefail

packages=(
  # build
  cmake ninja-build make g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6opengl6-dev
  libgl-dev
  libfontconfig-dev
  # Qt Linguist's tools: the .ts translations compiled into the programs
  # (lrelease) and brought up to date from the sources (lupdate)
  qt6-l10n-tools qt6-tools-dev
  # the converter's input layer for recordings of any format
  libsndfile1-dev libsoxr-dev libmpg123-dev
  # one loudness for a set of voices (EBU R128)
  libebur128-dev
  # tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev lld-14
  # runtime: Qt platform plugins, fonts, sound
  qt6-qpa-plugins libqt6multimedia6 qt6-image-formats-plugins
  # Qt's own dialogs in Russian (qtbase_ru.qm)
  qt6-translations-l10n
  fonts-liberation2 fonts-dejavu-core
  pulseaudio pulseaudio-utils
  # real windows and screenshots without a display: X11 (xvfb) and Wayland
  # (weston's headless compositor with Qt's Wayland platform plugin)
  xvfb xauth x11-utils imagemagick
  # the windows read as a screen reader reads them: AT-SPI on a private bus
  at-spi2-core python3-pyatspi
  # keys pressed through the X server under either keyboard layout
  xdotool x11-xkb-utils
  weston qt6-wayland
  # reference encoders for tests and benchmarks
  sox ffmpeg
  # speech for the encoder benchmark's corpus
  espeak-ng
  util-linux python3 time
  # the Debian package and its checks; librsvg2-bin redraws the icons
  dpkg-dev lintian desktop-file-utils appstream shared-mime-info
  python3-gi gir1.2-glib-2.0 librsvg2-bin strace
  # card writer tests: a private D-Bus bus for the stand-in udisks2
  dbus-daemon
  # the card writer recognises filesystems and partition tables as the
  # system does (libblkid); tests make filesystems on loop devices
  libblkid-dev dosfstools e2fsprogs fdisk
  # the converter's batch is tested on exFAT through FUSE where the kernel
  # has no vfat driver (names that differ only in letter case are one file)
  exfat-fuse exfatprogs
  # counterfeit and slow cards simulated by FUSE files under loop devices
  fuse python3-fusepy
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
