#!/usr/bin/env bash
# Voices taken out of a card image into the table: the table's menu
# (docs/loader-voices-from-image.png) and the folder dialog that offers a new
# folder (docs/folder-dialog.png), taken by the window and dialog tests.
set -euo pipefail
source "$(dirname "$0")/../lib/x11_window.sh"
screenshot_script "$@"
out=$(screenshot_dir)
IMPORT_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=offscreen \
  "$build/loader/window/tests/loader_import_window_tests" screenshots > /dev/null
DIALOG_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=offscreen \
  "$build/platform/tests/platform_qt_tests" --gtest_filter='QtFileDialogs.FolderDialogTakesANewFolderOrAnExistingOne' > /dev/null
ls "$out/loader-voices-from-image.png" "$out/folder-dialog.png"
