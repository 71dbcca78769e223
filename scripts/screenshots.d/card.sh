#!/usr/bin/env bash
# The loader with a card listed and chosen, and while it writes a card:
# taken by the card window test from the real window, with files standing
# in for the cards (docs/loader-card.png, docs/loader-card-writing.png).
set -euo pipefail
build=$(realpath "${1:-build}")
self=$(realpath "$0")
cd "$(dirname "$self")/../.."
out=$(realpath "${SCREENSHOT_DIR:-docs}")
mkdir -p "$out"
CARD_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=offscreen \
  "$build/loader/window/tests/loader_card_window_tests" screenshots
ls "$out/loader-card.png" "$out/loader-card-writing.png"
