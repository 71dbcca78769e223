#!/usr/bin/env bash
# The package brings what its windows need on a bare machine: Qt's platform
# plugins and its Russian translation (without it the file dialogs speak
# English), and recommends udisks2 (cards for users without rights to the
# device) and Qt's Wayland plugin.
set -euo pipefail
deb=$(ls "$1"/*.deb)
depends=$(dpkg-deb --field "$deb" Depends)
recommends=$(dpkg-deb --field "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
status=0
for p in qt6-qpa-plugins qt6-translations-l10n fonts-liberation2; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || { echo "$p is no dependency"; status=1; }
done
for p in udisks2 qt6-wayland; do
  grep -qE "(^|, )$p( |,|$)" <<<"$recommends" || { echo "$p is not recommended"; status=1; }
done
exit $status
