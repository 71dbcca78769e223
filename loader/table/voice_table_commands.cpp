// The voice table's commands: adding, removing, moving and the totals.
#include <utility>
#include <vector>

#include "loader/table/loader.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "voice/voice_reader.h"

namespace loader {

int Loader::AddVoiceFile(const std::string& path, const std::string& folder) {
    VoiceRowRead read = folder.empty() ? ReadVoiceRow(path, startFolder) : ReadListEntry(path, folder);
    // The messages name the file as the user gave it.
    const std::string problem = read.problemText(path);
    if (read.problem == voice::VoiceProblem::Unreadable) {
        // The file is there but cannot be read: nothing more of this batch is
        // likely to go better, so the adding stops.
        // The rows added so far, their totals and commands show behind the message.
        RefreshTable();
        repaintTable();
        messages_.show(problem, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
        return kAddStop;
    }
    if (!read.usable()) {
        RefreshTable();
        repaintTable();
        const int answer = messages_.show(problem, "Ошибка", platform::Buttons::OkCancel,
                                          platform::Icon::Warning);
        return answer == platform::IDCANCEL ? kAddStop : kAddSkipped;
    }
    table.append(std::move(read.row));
    return kAddAdded;
}

void Loader::RefreshTable() {
    table.FixedRows = table.RowCount() > 1 ? 1 : 0;
    RequiredBytes = 0;
    UpdateControls();
    VoiceCount = 0;
    for (int r = 1; r < table.RowCount(); ++r) {
        VoiceRow& row = table.voice(r);
        RequiredBytes += RequiredBytesOf(row);
        row.number = row.inUse ? static_cast<int>(++VoiceCount) : 0;
    }
    if (table.RowCount() < 2) SelectRow(0);
    else if (row_ == 0) SelectRow(1);
    // Rows gone from the table are no longer selected; the current one is.
    SelectRows(selected_, row_);
    ShowVolumes();
}

void Loader::UpdateControls() {
    controls.LoadBinBtnEnabled = true;
    // A build lets window messages through between voices; nothing but Esc
    // may act on the table or the card meanwhile.
    controls.commandsFree = !BuildRunning();
    const bool voices = table.RowCount() >= 2 && controls.commandsFree;
    controls.B_playEnabled = voices;
    controls.B_recEnabled = voices;
    controls.SaveBinBtnEnabled = voices;
    controls.SaveListBtnEnabled = voices;
    controls.B_delEnabled = voices;
    controls.B_delallEnabled = voices;
    controls.progress = 0;
    if (controls.DevSelectIndex < 0 || !controls.commandsFree) {
        controls.B_recEnabled = false;
        controls.LoadBinBtnEnabled = false;
    }
}

void Loader::ShowVolumes() {
    controls.L_max2 = std::to_string(CardCapacity);
    controls.L_list2 = std::to_string(RequiredBytes);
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
    if (BuildRunning()) return;
    stopListening();
    platform::FileDialogOptions options;
    options.filter = "*.trv|*.trv";
    options.initialDir = "C:\\";
    options.multiSelect = true;
    if (const auto files = dialogs_.openFiles(options)) ODCanClose(*files);
}

void Loader::ODCanClose(const std::vector<std::string>& files) {
    if (BuildRunning()) return;
    TableState before = tableState();
    for (const auto& path : files) {
        const int result = AddVoiceFile(path);
        if (table.RowCount() > 1) SelectRow(table.RowCount() - 1);
        RefreshTable();
        if (result == kAddStop) break;
    }
    recordEdit("Добавление голосов", std::move(before));
}

void Loader::B_delClick() { RemoveVoices(selected_); }

void Loader::B_delallClick() {
    if (BuildRunning()) return;
    stopListening();
    TableState before = tableState();
    table.setRowCount(1);
    SelectRow(0);
    RequiredBytes = 0;
    RefreshTable();
    RefreshScreenPreview();
    recordEdit("Очистка таблицы", std::move(before));
}

bool Loader::MoveRowUp() {
    const int r = row_;
    if (!CanMoveRowUp()) return false;
    TableState before = tableState();
    SwapRows(r - 1);
    SelectRow(r - 1);
    recordEdit("Перемещение голоса", std::move(before));
    return true;
}

bool Loader::MoveRowDown() {
    const int r = row_;
    if (!CanMoveRowDown()) return false;
    TableState before = tableState();
    SwapRows(r);
    SelectRow(r + 1);
    recordEdit("Перемещение голоса", std::move(before));
    return true;
}

bool Loader::sgridKeyDown(Key key, bool ctrl) {
    if (!ctrl || BuildRunning()) return false;
    if (key == Key::Up) return MoveRowUp();
    if (key == Key::Down) return MoveRowDown();
    return false;
}

}  // namespace loader
