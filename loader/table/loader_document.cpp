#include "loader/table/loader_document.h"

#include <filesystem>
#include <system_error>

#include "loader/lists/list_file.h"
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
    QObject::connect(&undoStack, &QUndoStack::cleanChanged, &document, [this](bool) { announceModified(); });
    std::error_code ec;
    startFolder = std::filesystem::current_path(ec).string();
}

void LoaderDocument::start() {
    static const char* const kHeaders[kColumnCount] = {"№", "Код", "Имя файла", "Секунды", "Размер", "",
                                                       "Тип"};
    for (int c = 0; c < kColumnCount; ++c) table.setHeader(c, kHeaders[c] ? kHeaders[c] : "");
    BlockSize = 512;
    ReservedSectors = 10;
    MaxVoices = 99;
    SetCardSectors(4096000);
    UpdateControls();
    TempDir = tempFolder_.path();
    DebugMode = ReadDebugSetting(ResolvePath(startFolder, settingsPath));
    view.caption = "Заливка звукоимитатора. Версия " + FileVersionText();
    const int drives = hooks.CountPhysicalDrives ? hooks.CountPhysicalDrives() : 0;
    if (hooks.FillDeviceLists) hooks.FillDeviceLists(drives);
    BuildInProgress = false;
    RefreshTable();
}

void LoaderDocument::SetCardSectors(uint32_t sectors) {
    CardSectors = sectors;
    CardCapacity = sectors > ReservedSectors ? uint64_t(sectors - ReservedSectors) * BlockSize : 0;
}

void LoaderDocument::selectRow(int row) {
    if (row < 0) row = 0;
    if (row >= table.RowCount()) row = table.RowCount() - 1;
    selected_ = row >= 1 ? std::vector<int>{row} : std::vector<int>{};
    if (row == row_) return;
    row_ = row;
    followSelectedRow();
}

void LoaderDocument::followSelectedRow() {
    if (hooks.Listening && hooks.Listening()) {
        stopListening();
        if (row_ >= 1 && hooks.PlayVoice) hooks.PlayVoice(table.voice(row_).path);
    }
    RefreshScreenPreview();
}

void LoaderDocument::modelChosen() {
    if (BuildRunning()) return;
    if (Model == DeviceModel::TarvelA) view.screenShown = false;
    if (Model == DeviceModel::TarvelB) {
        view.screenShown = true;
        RefreshScreenPreview();
    }
    RefreshTable();
    announceModified();
}

bool LoaderDocument::Modified() const { return !undoStack.isClean() || Model != keptModel_; }

void LoaderDocument::MarkKept(const std::string& listPath) {
    listPath_ = listPath;
    keptModel_ = Model;
    undoStack.setClean();
    announceModified();
}

void LoaderDocument::announceModified() {
    const bool now = Modified();
    if (now == announcedModified_) return;
    announcedModified_ = now;
    emit document.modifiedChanged(now);
}

bool LoaderDocument::ConfirmUnsavedChanges() {
    if (!Modified()) return true;
    stopListening();
    const int answer = messages_.show("Сохранить изменения в списке?", "Предупреждение",
                                      platform::Buttons::YesNoCancel, platform::Icon::Warning);
    if (answer == platform::IDNO) return true;
    if (answer != platform::IDYES) return false;
    return hooks.SaveList && hooks.SaveList();
}

void LoaderDocument::RememberFolderOf(const std::string& path) { dialogs_.rememberFolderOf(path); }

void LoaderDocument::keyPressed(int key) {
    if (key == 27) CancelRequested = true;
}

void LoaderDocument::stopListening() {
    if (hooks.StopListening) hooks.StopListening();
}

void LoaderDocument::RefreshScreenPreview() {
    std::vector<std::string> fileNames;
    if (Model == DeviceModel::TarvelB) {
        for (const VoiceRow& row : table.voices()) fileNames.push_back(row.fileName);
    }
    preview.RefreshScreenPreview(fileNames, row_, Model);
    if (hooks.RefreshScreenPreview) hooks.RefreshScreenPreview();
}

void LoaderDocument::repaintTable() {
    if (hooks.RepaintTable) hooks.RepaintTable();
}

}  // namespace loader
