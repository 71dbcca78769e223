/*
 * Holds the loader's table, selection, model, card figures and current job, and tells its views of
 * changes through Qt signals. Changes are gathered as flag bits in pending_ and emitted by
 * announce, either at once or, while batchDepth_ is nonzero, at a later announce. Modified
 * compares the undo stack's clean mark and the model kept with the last list, and modifiedChanged
 * fires only when that answer changes. Jobs hold the document between startJob and endJob, and
 * window actions are reached through hooks, each checked before it is called.
 */
#include "loader/table/loader_document.h"

#include <filesystem>
#include <utility>
#include <system_error>

#include "loader/lists/list_format.h"
#include "loader/table/file_version.h"
#include "loader/table/settings.h"
#include "platform/files/temp_folder.h"
#include "platform/ui/file_dialog.h"

namespace loader {

LoaderDocument::LoaderDocument(platform::MessageBox& messages, platform::FileDialogs& dialogs,
               platform::TempFolder& tempFolder)
    : messages_(messages), dialogs_(dialogs), tempFolder_(tempFolder) {
    // Enough for a working session; each step holds two copies of the table.
    undoStack.setUndoLimit(200);
    // Any change of the stack's clean state rechecks Modified.
    connect(&undoStack, &QUndoStack::cleanChanged, this, [this](bool) { announceModified(); });
    std::error_code ec;
    // On error, current_path returns an empty path, so startFolder is then empty.
    startFolder = std::filesystem::current_path(ec).string();
}

void LoaderDocument::start() {
    // The batch makes every change start makes announce once, at its end.
    Batch batch(*this);
    static const char* const kHeaders[kColumnCount] = {"№", "Код", "Имя файла", "Секунды", "Размер", "",
                                                       "Тип"};
    // Entries past the listed headers are null and become empty headers.
    for (int c = 0; c < kColumnCount; ++c) table.setHeader(c, kHeaders[c] ? kHeaders[c] : "");
    BlockSize = 512;
    ReservedSectors = 10;
    MaxVoices = 99;
    // Must follow the BlockSize and ReservedSectors assignments, since the capacity uses them:
    // (4096000 - 10) * 512 = 2097146880 bytes.
    SetCardSectors(4096000);
    UpdateControls();
    TempDir = tempFolder_.path();
    DebugMode = ReadDebugSetting(ResolvePath(startFolder, settingsPath));
    view.caption = "Заливка звукоимитатора. Версия " + FileVersionText();
    const int drives = hooks.CountPhysicalDrives ? hooks.CountPhysicalDrives() : 0;
    if (hooks.FillDeviceLists) hooks.FillDeviceLists(drives);
    RefreshTable();
    changed(View);
}

void LoaderDocument::SetCardSectors(uint32_t sectors) {
    CardSectors = sectors;
    // The capacity is zero when the card is no bigger than the reserved area, which keeps the
    // unsigned subtraction from wrapping.
    CardCapacity = sectors > ReservedSectors ? uint64_t(sectors - ReservedSectors) * BlockSize : 0;
}

void LoaderDocument::selectRow(int row) {
    Batch batch(*this);
    if (row < 0) row = 0;
    // The row is clamped to the table: asking for row 5 in a three-row table selects row 2, and
    // row 0, the headers, means nothing is selected.
    if (row >= table.RowCount()) row = table.RowCount() - 1;
    std::vector<int> selected = row >= 1 ? std::vector<int>{row} : std::vector<int>{};
    // A change in the selected set is announced even when row_ stays the same.
    if (selected != selected_) changed(Selection);
    selected_ = std::move(selected);
    // Reselecting the same row does not follow it again, so the voice playing is not restarted.
    if (row == row_) return;
    row_ = row;
    changed(Selection);
    followSelectedRow();
}

void LoaderDocument::followSelectedRow() {
    // Only while listening does the playback switch to the new row's voice, and row 0 plays
    // nothing.
    if (hooks.Listening && hooks.Listening()) {
        stopListening();
        if (row_ >= 1 && hooks.PlayVoice) hooks.PlayVoice(table.voice(row_).path);
    }
    RefreshScreenPreview();
}

void LoaderDocument::modelChosen() {
    if (jobRunning()) return;
    Batch batch(*this);
    changed(ModelChoice | View);
    // TarvelA hides the screen and TarvelB shows it with a fresh preview; any other model leaves
    // the screen as it is.
    if (Model == DeviceModel::TarvelA) view.screenShown = false;
    if (Model == DeviceModel::TarvelB) {
        view.screenShown = true;
        RefreshScreenPreview();
    }
    RefreshTable();
    // The model is part of Modified, so the modified state is rechecked.
    announceModified();
}

bool LoaderDocument::Modified() const { return !undoStack.isClean() || Model != keptModel_; }

void LoaderDocument::changed(unsigned what) {
    pending_ |= what;
    // Inside a batch the bits only accumulate in pending_.
    if (batchDepth_ == 0) announce();
}

void LoaderDocument::announce() {
    // A follower may change the document again: that is announced after.
    while (pending_ != 0) {
        // pending_ is cleared before emitting, so changes made by the slots collect anew and the
        // loop emits them in turn.
        const unsigned what = std::exchange(pending_, 0);
        if (what & Rows) emit rowsChanged();
        if (what & Selection) emit selectionChanged();
        if (what & ModelChoice) emit modelChanged();
        if (what & View) emit viewChanged();
    }
}

void LoaderDocument::startJob(Job job) {
    // The token is reset for each job, so an earlier cancel does not stop this one.
    cancel_.reset();
    job_ = job;
    UpdateControls();
    // The window shows the table as it is before the job holds it.
    announce();
    emit jobChanged(job_);
}

void LoaderDocument::endJob() {
    // A second call, or a call with no job running, does nothing.
    if (job_ == Job::None) return;
    job_ = Job::None;
    // Clearing the build row takes the bold marking off the written rows.
    setBuildRow(0);
    UpdateControls();
    announce();
    emit jobChanged(job_);
}

void LoaderDocument::setBuildRow(int row) {
    if (row == buildRow_) return;
    buildRow_ = row;
    // The rows written show otherwise.
    changed(Rows);
}

void LoaderDocument::MarkKept(const std::string& listPath) {
    listPath_ = listPath;
    keptModel_ = Model;
    undoStack.setClean();
    // Called explicitly because a change of keptModel_ alone does not move the stack's clean
    // state.
    announceModified();
}

void LoaderDocument::announceModified() {
    const bool now = Modified();
    if (now == announcedModified_) return;
    announcedModified_ = now;
    emit modifiedChanged(now);
}

bool LoaderDocument::ConfirmUnsavedChanges() {
    if (!Modified()) return true;
    stopListening();
    const int answer = messages_.show("Сохранить изменения в списке?", "Предупреждение",
                                      platform::Buttons::YesNoCancel, platform::Icon::Warning);
    // "No" goes on without saving and "Yes" saves through the hook; "Cancel" or any other answer
    // stops. With no hook set, "Yes" also stops.
    if (answer == platform::IDNO) return true;
    if (answer != platform::IDYES) return false;
    return hooks.SaveList && hooks.SaveList();
}

void LoaderDocument::RememberFolderOf(const std::string& path) { dialogs_.rememberFolderOf(path); }

void LoaderDocument::stopListening() {
    if (hooks.StopListening) hooks.StopListening();
}

void LoaderDocument::RefreshScreenPreview() {
    std::vector<std::string> fileNames;
    // Only TarvelB lists the file names; other models pass an empty list.
    if (Model == DeviceModel::TarvelB) {
        for (const VoiceRow& row : table.voices()) fileNames.push_back(row.fileName);
    }
    preview.RefreshScreenPreview(fileNames, row_, Model);
    if (hooks.RefreshScreenPreview) hooks.RefreshScreenPreview();
}

void LoaderDocument::repaintTable() {
    // Pending changes are announced before the repaint hook, so the view repaints the current
    // rows.
    announce();
    if (hooks.RepaintTable) hooks.RepaintTable();
}

}  // namespace loader
