#pragma once
// The voice table: ordered rows of text cells, row 0 the header. The row order
// is the order of the voices on the card and the number the device shows.
#include <array>
#include <string>
#include <vector>

namespace loader {

constexpr int kColumnCount = 15;
constexpr int ColNumber = 0;
constexpr int ColCode = 1;
constexpr int ColFileName = 2;
constexpr int ColSeconds = 3;
constexpr int ColSize = 4;
constexpr int ColPath = 5;
constexpr int ColType = 6;
constexpr int ColEncoding = 9;
constexpr int ColInUse = 14;

// Width of a column the grid does not show.
constexpr int kHiddenColumn = -1;

class VoiceTable {
public:
    using Row = std::array<std::string, kColumnCount>;

    VoiceTable();

    // Header row included: an empty table has one row.
    int RowCount() const { return static_cast<int>(rows_.size()); }
    // Rows are added and removed at the end; the header row always stays.
    void setRowCount(int count);
    int voiceRows() const { return RowCount() - 1; }

    // A cell never written, or outside the table, reads as empty.
    const std::string& cell(int row, int col) const;
    void setCell(int row, int col, std::string text);
    const Row& row(int r) const { return rows_.at(r); }
    void setRow(int r, Row value) { rows_.at(r) = std::move(value); }

    int FixedRows = 0;
    std::array<int, kColumnCount> ColWidths{};

    // Exchanges columns 2..14 of rows r and r + 1; the number stays with the
    // position.
    void SwapRows(int r);

private:
    std::vector<Row> rows_;
};

}  // namespace loader
