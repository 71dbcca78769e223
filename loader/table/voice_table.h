#pragma once
// The voice table: the ordered voices that become one card image. The row
// order is the order of the voices on the card and the number the device
// shows. Row 0 is the header row; voices are rows 1 … RowCount() − 1.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "voice/voice_reader.h"

namespace loader {

// The grid's columns; the hidden ones hold what the voice's row knows
// besides what is shown.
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

// One voice of the table, as its file's header was when it was added.
struct VoiceRow {
    std::string fileName;  // shown in "Имя файла"; the name of its menu item
    std::string path;      // where the voice file lies, resolved when it was added
    int32_t dataLength = 0;
    int32_t durationMs = 0;
    uint8_t encoding = 0;  // the header's byte, codes outside 0..2 included
    bool inUse = true;
    // Written by RefreshTable: the voice's number, 0 while it has none.
    int number = 0;

    bool operator==(const VoiceRow&) const = default;
};

// The text of one column of a voice row, the way the grid shows it.
std::string VoiceRowText(const VoiceRow& row, int col, char decimalSeparator);

// A voice file read for the table: its row, or the problem that keeps it
// out. A relative path is taken from folder; the row keeps the resolved
// path and the name of the file as it was given.
struct VoiceRowRead {
    voice::VoiceProblem problem = voice::VoiceProblem::None;
    VoiceRow row;
    voice::VoiceFileHeader header;  // as far as the file could be read
    // The table takes only what the card image builder would take, so that
    // "Записать" never fails on a voice the table shows: besides a readable
    // "TRVL" header, lengths that are not negative, no more samples than a
    // card record counts, and data enough for the samples.
    bool usable() const { return problemText({}).empty(); }
    // Why the voice is refused, naming it as name; empty when it is taken.
    std::string problemText(const std::string& name) const;
};
VoiceRowRead ReadVoiceRow(const std::string& path, const std::string& folder);
// A voice named by an entry of a list kept in listFolder. A relative entry
// is resolved as the file system resolves it from that folder (a ".." after
// a linked folder goes where the link leads, not back by the text); the row
// keeps the voice's real path. An entry with folders that names no file is
// not found, even where a voice of its name lies beside the list.
VoiceRowRead ReadListEntry(const std::string& entry, const std::string& listFolder);

// Bytes a voice takes on the card: its 4-byte prefix and its data, padded
// to whole blocks. A negative length takes no more room than an empty voice.
uint64_t RequiredBytesOf(const VoiceRow& row);

class VoiceTable {
public:
    VoiceTable();

    // Header row included: an empty table has one row.
    int RowCount() const { return static_cast<int>(voices_.size()) + 1; }
    int voiceRows() const { return static_cast<int>(voices_.size()); }

    // Voice rows, 1-based like the grid.
    const VoiceRow& voice(int row) const { return voices_.at(static_cast<std::size_t>(row - 1)); }
    VoiceRow& voice(int row) { return voices_.at(static_cast<std::size_t>(row - 1)); }
    const std::vector<VoiceRow>& voices() const { return voices_; }
    void append(VoiceRow row) { voices_.push_back(std::move(row)); }
    // Every voice row at once, as an edit is undone or done again.
    void setVoices(std::vector<VoiceRow> voices) { voices_ = std::move(voices); }
    void removeRow(int row);
    // Keeps the header row and the first count − 1 voices.
    void setRowCount(int count);

    // Header texts (row 0) and the voices' texts; a cell outside the table
    // reads as empty.
    std::string cell(int row, int col) const;
    void setHeader(int col, std::string text);

    // 1 while the table has voices, so that the header row stays in place.
    int FixedRows = 0;
    // The user's locale decides how seconds are written.
    char decimalSeparator = '.';

    // Exchanges rows r and r + 1; the number stays with the position.
    void SwapRows(int r);

private:
    std::array<std::string, kColumnCount> header_;
    std::vector<VoiceRow> voices_;
};

}  // namespace loader
