#!/usr/bin/env bash
# The file dialog both programs open, in Russian with its columns whole:
# taken by the dialog test from the real dialog (docs/file-dialog.png).
set -euo pipefail
source "$(dirname "$0")/../lib/x11_window.sh"
screenshot_script "$@"
out=$(screenshot_dir)
DIALOG_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=offscreen \
  "$build/platform/tests/platform_qt_tests" --gtest_filter='QtFileDialogs.RussianDialogWithWholeColumns'
ls "$out/file-dialog.png"
