/*
 * Stores the voice table as a vector of fixed 15-cell rows, with row 0 the header. Bounds checks
 * turn out-of-range reads into an empty string and out-of-range writes into no-ops.
 */
#include "loader/voice_table.h"

#include <utility>

namespace loader {

VoiceTable::VoiceTable() : rows_(1) { ColWidths.fill(64); }

void VoiceTable::setRowCount(int count) { rows_.resize(count < 1 ? 1 : count); }

const std::string& VoiceTable::cell(int row, int col) const {
    static const std::string empty;
    if (row < 0 || row >= RowCount() || col < 0 || col >= kColumnCount) return empty;
    return rows_[row][col];
}

void VoiceTable::setCell(int row, int col, std::string text) {
    if (row < 0 || row >= RowCount() || col < 0 || col >= kColumnCount) return;
    rows_[row][col] = std::move(text);
}

void VoiceTable::SwapRows(int r) {
    // Row 0 is the header and never moves. With 4 rows, r may be only 1 or 2.
    if (r < 1 || r + 1 >= RowCount()) return;
    for (int c = ColFileName; c < kColumnCount; ++c) std::swap(rows_[r][c], rows_[r + 1][c]);
}

}  // namespace loader
