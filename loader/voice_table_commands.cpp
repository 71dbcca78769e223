// The voice table's commands: adding, removing, moving and the totals.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "loader/loader.h"
#include "platform/input_file.h"
#include "loader/voice_row_text.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "voice/voice_file.h"

namespace loader {

namespace {

// The error_code overload keeps a failed query from throwing; a failed query counts as no file, as
// does a directory.
bool fileExists(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// A cell holding a number the table wrote itself; anything else counts as 0.
long long cellNumber(const std::string& text) {
    // A cell that does not parse is folded into 0, so one bad value cannot break the totals loop.
    try {
        return platform::StrToInt(text);
    } catch (const platform::Error&) {
        return 0;
    }
}

}  // namespace

int Loader::AddVoiceFile(const std::string& path) {
    // Each refusal first refreshes the table, so the rows added so far show behind the message.
    // Cancel returns kAddStop and ends the batch; OK skips just this file.
    const auto ask = [&](const std::string& text) {
        RefreshTable();
        const int answer = messages_.show(text, "Ошибка", platform::Buttons::OkCancel,
                                          platform::Icon::Warning);
        return answer == platform::IDCANCEL ? kAddStop : kAddSkipped;
    };
    if (!fileExists(path)) return ask("Файл " + path + " не найден");

    // Opened without blocking and checked on the open file: a FIFO or a
    // device named like a voice is refused, never read.
    platform::InputFile file = platform::InputFile::Open(path);
    if (file.problem() == platform::InputFile::Problem::NotAccepted)
        return ask(platform::NotRegularFileText(path));
    if (!file) {
        // The file is there but cannot be read: nothing more of this batch is
        // likely to go better, so the adding stops.
        RefreshTable();
        messages_.show("Cannot open file " + path, "Ошибка", platform::Buttons::Ok,
                       platform::Icon::Error);
        return kAddStop;
    }
    std::vector<uint8_t> bytes(voice::kVoiceHeaderSize);
    const std::ptrdiff_t got = file.read(bytes.data(), bytes.size());
    // A short read keeps only what arrived, and a failed (negative) read leaves nothing. So a
    // 10-byte file fails the size check below.
    bytes.resize(got > 0 ? std::size_t(got) : 0);
    file.close();

    const auto header = voice::VoiceFileHeader::fromBytes(bytes);
    // A header cut short has no defined fields: such a file is no voice.
    if (!header.magicOk || bytes.size() < voice::kVoiceHeaderSize)
        return ask("Файл " + path + " - неверный формат");

    // The row goes after the last one; its number and type cells are left for RefreshTable.
    const int r = table.RowCount();
    table.setRowCount(r + 1);
    table.setCell(r, ColFileName, platform::ExtractFileName(path));
    table.setCell(r, ColSeconds, SecondsText(header.durationMs, decimalSeparator));
    table.setCell(r, ColSize, std::to_string(header.dataLength));
    table.setCell(r, ColPath, path);
    table.setCell(r, ColEncoding, std::to_string(static_cast<int8_t>(header.encoding)));
    table.setCell(r, ColInUse, "1");
    return kAddAdded;
}

void Loader::RefreshTable() {
    // The header is fixed only while a voice row follows it.
    table.FixedRows = table.RowCount() > 1 ? 1 : 0;
    // Column and width pairs: column 1 is hidden, and columns 5 and 7 to 14 keep whatever widths
    // they had.
    const std::pair<int, int> widths[] = {{0, 25}, {1, kHiddenColumn}, {2, 270}, {3, 75}, {4, 75}, {6, 85}};
    for (const auto& [col, width] : widths) table.ColWidths[col] = width;
    controls.gridWidth = kGridWidth;

    RequiredBytes = 0;
    UpdateControls();
    VoiceCount = 0;
    for (int r = 1; r < table.RowCount(); ++r) {
        // A negative length can only come from a damaged header; it takes no
        // more room than an empty voice.
        const long long size = std::max(0LL, cellNumber(table.cell(r, ColSize)));
        // Length plus 4 bytes, rounded up to whole blocks: with a BlockSize of 512, a 1000-byte
        // voice needs 1004 bytes, so 2 blocks, 1024 bytes.
        RequiredBytes += (uint64_t(size) + 4 + BlockSize - 1) / BlockSize * BlockSize;
        const long long encoding = cellNumber(table.cell(r, ColEncoding));
        table.setCell(r, ColType, EncodingName(static_cast<int>(encoding)));
        // Only rows in use are numbered, and consecutively, so a row not in use leaves no gap: in
        // use, not, in use gives 1, blank, 2.
        if (table.cell(r, ColInUse) == "1") {
            table.setCell(r, ColNumber, VoiceNumberText(static_cast<int>(VoiceCount) + 1));
            ++VoiceCount;
        } else {
            table.setCell(r, ColNumber, "");
        }
    }
    // Keeps the selection valid: the header when there are no voices, otherwise the first voice if
    // the header was selected.
    if (table.RowCount() < 2) SelectRow(0);
    else if (row_ == 0) SelectRow(1);
    ShowVolumes();
    controls.gridHeight = kVisibleRows * kDefaultRowHeight + (kVisibleRows + 1) * kGridLineWidth;
}

void Loader::UpdateControls() {
    controls.LoadBinBtnEnabled = true;
    // A build lets window messages through between voices; nothing but Esc
    // may act on the table or the card meanwhile.
    controls.commandsFree = !BuildInProgress;
    const bool voices = table.RowCount() >= 2 && controls.commandsFree;
    controls.B_playEnabled = voices;
    controls.B_recEnabled = voices;
    controls.SaveBinBtnEnabled = voices;
    controls.SaveListBtnEnabled = voices;
    controls.B_delEnabled = voices;
    controls.B_delallEnabled = voices;
    controls.progress = 0;
    // With no device chosen (negative index) or a build running, B_rec and LoadBinBtn are off even
    // when voices exist.
    if (controls.DevSelectIndex < 0 || !controls.commandsFree) {
        controls.B_recEnabled = false;
        controls.LoadBinBtnEnabled = false;
    }
}

void Loader::ShowVolumes() {
    controls.L_max2 = std::to_string(CardCapacity);
    controls.L_list2 = std::to_string(RequiredBytes);
    // Surplus or free space is always the larger minus the smaller, so the difference never wraps.
    if (RequiredBytes > CardCapacity) {
        controls.freelabel = "Излишек";
        controls.L_free = std::to_string(RequiredBytes - CardCapacity);
        controls.volumesRed = true;
    } else {
        controls.freelabel = "Свободно";
        controls.L_free = std::to_string(CardCapacity - RequiredBytes);
        controls.volumesRed = false;
    }
}

void Loader::B_addClick() {
    if (buildRunning_) return;
    stopListening();
    platform::FileDialogOptions options;
    options.filter = "*.trv|*.trv";
    options.initialDir = "C:\\";
    options.multiSelect = true;
    if (const auto files = dialogs_.openFiles(options)) ODCanClose(*files);
}

void Loader::ODCanClose(const std::vector<std::string>& files) {
    if (buildRunning_) return;
    // Files are added in the order given, and each is selected and counted at once. kAddStop ends
    // the batch after the refresh, so what was added stays.
    for (const auto& path : files) {
        const int result = AddVoiceFile(path);
        if (table.RowCount() > 1) SelectRow(table.RowCount() - 1);
        RefreshTable();
        if (result == kAddStop) break;
    }
}

void Loader::B_delClick() {
    if (buildRunning_) return;
    stopListening();
    const int last = table.RowCount() - 1;
    if (last >= 1 && row_ >= 1) {
        // Each row below the selected one moves up a place but keeps the number cell of its new
        // position. The last row is then dropped.
        for (int r = row_; r < last; ++r) {
            auto moved = table.row(r + 1);
            moved[ColNumber] = table.cell(r, ColNumber);
            table.setRow(r, std::move(moved));
        }
        table.setRowCount(last);
        // Removing the last voice selects the new last row, which is the header if no voices are
        // left.
        if (row_ > last - 1) SelectRow(last - 1);
    }
    RefreshTable();
    RefreshScreenPreview();
}

void Loader::B_delallClick() {
    if (buildRunning_) return;
    stopListening();
    table.setRowCount(1);
    SelectRow(0);
    RequiredBytes = 0;
    RefreshTable();
    RefreshScreenPreview();
}

bool Loader::MoveRowUp() {
    const int r = row_;
    // Row 1, the first voice, cannot go up, and two voice rows are needed for a swap.
    if (table.RowCount() < 3 || r < 2) return false;
    SwapRows(r - 1);
    SelectRow(r - 1);
    return true;
}

bool Loader::MoveRowDown() {
    const int r = row_;
    // The last voice cannot go down: with 4 rows, only rows 1 and 2 may move.
    if (table.RowCount() < 3 || r < 1 || r > table.RowCount() - 2) return false;
    SwapRows(r);
    SelectRow(r + 1);
    return true;
}

bool Loader::sgridKeyDown(Key key, bool ctrl) {
    // Only Ctrl+Up and Ctrl+Down are taken, and never during a build. False means the key was not
    // used.
    if (!ctrl || buildRunning_) return false;
    if (key == Key::Up) return MoveRowUp();
    if (key == Key::Down) return MoveRowDown();
    return false;
}

}  // namespace loader
