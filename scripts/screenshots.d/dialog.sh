#!/usr/bin/env bash
# The file dialog both programs open, in Russian with its columns whole:
# taken by the dialog test from the real dialog (docs/file-dialog.png).
set -euo pipefail
build=$(realpath "${1:-build}")
self=$(realpath "$0")
cd "$(dirname "$self")/../.."
out=$(realpath "${SCREENSHOT_DIR:-docs}")
mkdir -p "$out"
DIALOG_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=offscreen \
  "$build/platform/tests/platform_qt_tests" --gtest_filter='QtFileDialogs.RussianDialogWithWholeColumns'
ls "$out/file-dialog.png"
