#!/usr/bin/env bash
# The loader empty (no voice, no card), with a card listed and chosen, with
# its menu "Карта" open, and while it writes a card (the strip under the
# table with "Отмена"): taken by the card window test from the real window,
# with files standing in for the cards (docs/loader-empty.png,
# docs/loader-card.png, docs/loader-menu.png, docs/loader-card-writing.png),
# at 1× and at 2× (the same names ending in -2x).
set -euo pipefail
source "$(dirname "$0")/../lib/x11_window.sh"
screenshot_script "$@"
out=$(screenshot_dir)
CARD_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=offscreen \
  "$build/loader/window/tests/loader_card_window_tests" screenshots
CARD_SCREENSHOT_DIR="$out" CARD_SCREENSHOT_SUFFIX=-2x QT_SCALE_FACTOR=2 QT_QPA_PLATFORM=offscreen \
  "$build/loader/window/tests/loader_card_window_tests" screenshots
for suffix in "" -2x; do
  ls "$out/loader-empty$suffix.png" "$out/loader-card$suffix.png" "$out/loader-menu$suffix.png" \
    "$out/loader-card-writing$suffix.png"
done
