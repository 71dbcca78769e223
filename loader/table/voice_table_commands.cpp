// The voice table's commands: adding, removing, moving and the totals.
#include <utility>
#include <vector>

#include "loader/table/loader_document.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "voice/voice_reader.h"

namespace loader {

// A plain path is resolved from startFolder, and a list entry from its list's folder. The result
// is kAddAdded, kAddSkipped or kAddStop. An added row only marks Rows as changed; its number and
// the totals wait for RefreshTable.
int LoaderDocument::AddVoiceFile(const std::string& path, const std::string& folder) {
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
        // Cancel stops the whole batch, while OK only skips this file.
        return answer == platform::IDCANCEL ? kAddStop : kAddSkipped;
    }
    table.append(std::move(read.row));
    changed(Rows);
    return kAddAdded;
}

// Recomputes everything that follows from the rows, inside one Batch. RequiredBytes sums every
// row, whether in use or not. Numbers count up over the rows in use only: for rows in use, not in
// use and in use they become 1, 0 and 2.
void LoaderDocument::RefreshTable() {
    Batch batch(*this);
    changed(Rows | View);
    table.FixedRows = table.RowCount() > 1 ? 1 : 0;
    RequiredBytes = 0;
    UpdateControls();
    VoiceCount = 0;
    for (int r = 1; r < table.RowCount(); ++r) {
        VoiceRow& row = table.voice(r);
        RequiredBytes += RequiredBytesOf(row);
        row.number = row.inUse ? static_cast<int>(++VoiceCount) : 0;
    }
    // An empty table selects the header row, and a selection left on the header moves to the first
    // voice.
    if (table.RowCount() < 2) selectRow(0);
    else if (row_ == 0) selectRow(1);
    // Rows gone from the table are no longer selected; the current one is.
    selectRows(selected_, row_);
    ShowVolumes();
}

// Listening, saving, removing and clearing need at least one voice and no running job. Writing to
// the card or to the image also needs a card (cardIndex ≥ 0). Every call resets progress to 0.
void LoaderDocument::UpdateControls() {
    Batch batch(*this);
    changed(View);
    view.canWriteImage = true;
    // A build lets window messages through between voices; nothing but Esc
    // may act on the table or the card meanwhile.
    view.commandsFree = !jobRunning();
    const bool voices = table.RowCount() >= 2 && view.commandsFree;
    view.canListen = voices;
    view.canWriteCard = voices;
    view.canSaveImage = voices;
    view.canSaveList = voices;
    view.canRemove = voices;
    view.canClear = voices;
    view.progress = 0;
    if (view.cardIndex < 0 || !view.commandsFree) {
        view.canWriteCard = false;
        view.canWriteImage = false;
    }
}

// The smaller figure is always taken from the larger, so the shown figure is never negative: for a
// capacity of 1000 and a requirement of 1200, "Излишек" shows 200.
void LoaderDocument::ShowVolumes() {
    Batch batch(*this);
    changed(View);
    view.capacityText = std::to_string(CardCapacity);
    view.requiredText = std::to_string(RequiredBytes);
    if (RequiredBytes > CardCapacity) {
        view.freeCaption = "Излишек";
        view.freeText = std::to_string(RequiredBytes - CardCapacity);
        view.overCapacity = true;
    } else {
        view.freeCaption = "Свободно";
        view.freeText = std::to_string(CardCapacity - RequiredBytes);
        view.overCapacity = false;
    }
}

// Does nothing while a job runs. Playback stops before the dialog opens, and a cancelled dialog
// adds nothing.
void LoaderDocument::addVoicesFromDialog() {
    if (jobRunning()) return;
    stopListening();
    platform::FileDialogOptions options;
    options.filter = "*.trv|*.trv";
    options.initialDir = "C:\\";
    options.multiSelect = true;
    if (const auto files = dialogs_.openFiles(options)) addVoiceFiles(*files);
}

// After each file the last row is selected and the table refreshed, so numbers and totals are
// current behind the next message. The whole batch becomes one undo step from the state before the
// first file, even when it stops part way.
void LoaderDocument::addVoiceFiles(const std::vector<std::string>& files) {
    Batch batch(*this);
    if (jobRunning()) return;
    TableState before = tableState();
    for (const auto& path : files) {
        const int result = AddVoiceFile(path);
        if (table.RowCount() > 1) selectRow(table.RowCount() - 1);
        RefreshTable();
        if (result == kAddStop) break;
    }
    recordEdit("Добавление голосов", std::move(before));
}

void LoaderDocument::removeSelected() { RemoveVoices(selected_); }

// setRowCount(1) keeps only the header row. The clearing is recorded as one undo step.
void LoaderDocument::clearTable() {
    Batch batch(*this);
    if (jobRunning()) return;
    stopListening();
    TableState before = tableState();
    table.setRowCount(1);
    selectRow(0);
    RequiredBytes = 0;
    RefreshTable();
    RefreshScreenPreview();
    recordEdit("Очистка таблицы", std::move(before));
}

// row_ is read before the check; the rows r − 1 and r are exchanged and the selection follows the
// moved voice. When the move is not possible, false is returned and no edit is recorded.
bool LoaderDocument::MoveRowUp() {
    Batch batch(*this);
    const int r = row_;
    if (!CanMoveRowUp()) return false;
    TableState before = tableState();
    SwapRows(r - 1);
    selectRow(r - 1);
    recordEdit("Перемещение голоса", std::move(before));
    return true;
}

// Exchanges rows r and r + 1, moves the selection to r + 1 and records one edit; false, with no
// edit, when the row cannot move down.
bool LoaderDocument::MoveRowDown() {
    Batch batch(*this);
    const int r = row_;
    if (!CanMoveRowDown()) return false;
    TableState before = tableState();
    SwapRows(r);
    selectRow(r + 1);
    recordEdit("Перемещение голоса", std::move(before));
    return true;
}

// Only Ctrl+Up and Ctrl+Down move a row, and never while a job runs. false tells the caller the
// key was not used.
bool LoaderDocument::moveByKey(Key key, bool ctrl) {
    if (!ctrl || jobRunning()) return false;
    if (key == Key::Up) return MoveRowUp();
    if (key == Key::Down) return MoveRowDown();
    return false;
}

}  // namespace loader
