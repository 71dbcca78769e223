#!/usr/bin/env bash
# The converter's window during a batch, behind the question about a file
# that failed: the status line "Файл K из N: <name>" and the bar of files
# done; and recordings opened from the file manager, waiting for
# "Конвертировать". Taken by the window test (docs/converter-batch.png,
# docs/converter-waiting.png).
set -euo pipefail
source "$(dirname "$0")/../lib/x11_window.sh"
screenshot_script "$@"
out=$(screenshot_dir)
CONVERTER_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=offscreen \
  "$build/converter/window/tests/converter_window_tests" "batchStopsOnlyOnAbort:abort at the third" \
  openedRecordingsWaitForConvert >/dev/null
ls "$out/converter-batch.png" "$out/converter-waiting.png"
