/*
 * Turns voice files into table rows and keeps those rows behind a grid whose row 0 is the header.
 * ReadVoiceRow and ReadListEntry both resolve a path, read the file's header through the voice
 * reader and copy its lengths and encoding into a VoiceRow. problemText then judges that read,
 * first by the reader's problem and otherwise by the image builder's header check. VoiceTable
 * stores only the voice rows, so grid row r is voices_[r − 1], and cell, removeRow, setRowCount
 * and SwapRows all shift by one for the header.
 */
#include "loader/table/voice_table.h"

#include <utility>

#include <filesystem>
#include <system_error>

#include "loader/image/build_checks.h"
#include "loader/image/card_builder.h"
#include "loader/lists/list_format.h"
#include "loader/table/voice_row_text.h"
#include "platform/files/text.h"

namespace loader {

// ColNumber stays blank while number is 0, as for a row not in use. ColType and ColEncoding cast
// the byte to int8_t, so an encoding byte of 255 shows as "-1" with an empty type. Columns with no
// case here, ColCode among them, read as empty.
std::string VoiceRowText(const VoiceRow& row, int col, char decimalSeparator) {
    switch (col) {
        case ColNumber: return row.number > 0 ? VoiceNumberText(row.number) : std::string();
        case ColFileName: return row.fileName;
        case ColSeconds: return SecondsText(row.durationMs, decimalSeparator);
        case ColSize: return std::to_string(row.dataLength);
        case ColPath: return row.path;
        case ColType: return EncodingName(static_cast<int8_t>(row.encoding));
        case ColEncoding: return std::to_string(static_cast<int8_t>(row.encoding));
        case ColInUse: return row.inUse ? "1" : "";
        default: return {};
    }
}

// Any reader problem other than NegativeLength is worded by VoiceProblemText. For None and
// NegativeLength the header goes to the builder's own check, so the table refuses exactly what the
// builder would refuse, and an empty text means the voice is taken.
std::string VoiceRowRead::problemText(const std::string& name) const {
    if (problem != voice::VoiceProblem::None && problem != voice::VoiceProblem::NegativeLength)
        return voice::VoiceProblemText(problem, name);
    // The builder's own judgement, word for word.
    return image::VoiceHeaderProblem(header, name).value_or(std::string());
}

namespace {

// fileName is the last part of the name as given, while the header is read from the resolved path.
// The header's fields are copied even when the reader reports a problem, so a refused read still
// carries whatever could be read.
VoiceRowRead readRowAt(const std::string& givenName, const std::string& path) {
    VoiceRowRead read;
    read.row.fileName = platform::ExtractFileName(givenName);
    read.row.path = path;
    const voice::VoiceHeaderRead header = voice::ReadVoiceHeader(read.row.path);
    read.problem = header.problem;
    read.header = header.header;
    read.row.dataLength = header.header.dataLength;
    read.row.durationMs = header.header.durationMs;
    read.row.encoding = header.header.encoding;
    return read;
}

}  // namespace

VoiceRowRead ReadVoiceRow(const std::string& path, const std::string& folder) {
    return readRowAt(path, ResolvePath(folder, path));
}

// An absolute entry, or any entry when no list folder is known, goes through ReadVoiceRow
// unchanged. Otherwise "near.trv" in "/a/lists" is joined to "/a/lists/near.trv" and
// canonicalised. canonical fails on a missing file, and then the joined path is kept, so the
// reader reports the file by the path that was tried.
VoiceRowRead ReadListEntry(const std::string& entry, const std::string& listFolder) {
    namespace fs = std::filesystem;
    if (fs::path(entry).is_absolute() || listFolder.empty()) return ReadVoiceRow(entry, listFolder);
    // The kernel walks the entry from the list's folder, links and ".." as
    // they are on the disk; the row keeps where that walk ended.
    const std::string walked = (fs::path(listFolder) / fs::path(entry)).string();
    std::error_code ec;
    const fs::path real = fs::canonical(walked, ec);
    return readRowAt(entry, ec ? walked : real.string());
}

// A negative dataLength is counted as 0 before the builder's rounding, because converting it
// straight to uint64_t would give an enormous figure.
uint64_t RequiredBytesOf(const VoiceRow& row) {
    return image::RequiredBytesFor(row.dataLength < 0 ? 0 : uint64_t(row.dataLength));
}

VoiceTable::VoiceTable() = default;

// Row 0 (the header) and rows past the end are ignored. Numbers are not rewritten here;
// RefreshTable does that.
void VoiceTable::removeRow(int row) {
    if (row < 1 || row >= RowCount()) return;
    voices_.erase(voices_.begin() + (row - 1));
}

// count includes the header, so 1 empties the voices and anything below 1 is taken as 1. A count
// above the present row count changes nothing, because the table never grows here.
void VoiceTable::setRowCount(int count) {
    if (count < 1) count = 1;
    if (count - 1 < voiceRows()) voices_.resize(static_cast<std::size_t>(count - 1));
}

// Row 0 reads from header_; voice rows are formatted with the table's own decimalSeparator.
std::string VoiceTable::cell(int row, int col) const {
    if (row < 0 || row >= RowCount() || col < 0 || col >= kColumnCount) return {};
    if (row == 0) return header_[static_cast<std::size_t>(col)];
    return VoiceRowText(voice(row), col, decimalSeparator);
}

void VoiceTable::setHeader(int col, std::string text) {
    if (col >= 0 && col < kColumnCount) header_[static_cast<std::size_t>(col)] = std::move(text);
}

// Both r and r + 1 must be voice rows. The rows are swapped whole and then their numbers are
// swapped back, so rows 2 and 3 numbered 2 and 3 still read 02 and 03 after the exchange.
void VoiceTable::SwapRows(int r) {
    if (r < 1 || r + 1 >= RowCount()) return;
    std::swap(voice(r), voice(r + 1));
    std::swap(voice(r).number, voice(r + 1).number);
}

}  // namespace loader
