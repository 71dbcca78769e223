// Loading and saving voice lists.
#include "loader/table/list_commands.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "loader/lists/list_file.h"
#include "loader/table/settings.h"
#include "platform/files/atomic_file.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace loader {

namespace {

void showError(platform::MessageBox& messages, const std::string& text) {
    messages.show(text, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
}

}  // namespace

ListCommands::ListCommands(LoaderDocument& loader, platform::MessageBox& box, platform::FileDialogs& dialogs)
    : loader_(loader), box_(box), dialogs_(dialogs) {
    loader_.hooks.SaveList = [this, alive = std::weak_ptr<int>(alive_)] {
        return !alive.expired() && saveList();
    };
}

void ListCommands::openList() {
    if (loader_.jobRunning()) return;
    loader_.stopListening();
    platform::FileDialogOptions options;
    options.filter = "*.pls; *.txt|*.pls; *.txt|Все файлы|*.*";
    const auto chosen = dialogs_.openFiles(options);
    if (!chosen || chosen->empty()) return;
    LoadListFile(chosen->front());
}

void ListCommands::LoadListFile(const std::string& listPath, UnsavedChanges unsaved) {
    if (loader_.jobRunning()) return;
    const std::string listFile = ResolvePath(loader_.startFolder, listPath);
    std::vector<std::string> entries;
    std::string error;
    const ListReadStatus read = ReadListFile(listFile, &entries, &error);
    if (read != ListReadStatus::Ok) {
        showError(box_, read == ListReadStatus::Refused ? error : "Не удалось открыть список " + listPath);
        return;
    }
    // A list that can be read is opened over the table: edits not kept in a
    // list are offered for saving first.
    if (unsaved == UnsavedChanges::Ask && !loader_.ConfirmUnsavedChanges()) return;
    // Entries name voices lying in the list's folder unless they hold a full
    // path; the rows keep where they were found, whatever is loaded later.
    const std::string folder = ListFolder(listFile, loader_.startFolder);
    // Into an empty table the list is opened, not added to: the table is
    // that list, with the model it was saved with.
    const bool opened = loader_.table.voiceRows() == 0;
    if (opened) {
        if (const auto model = RememberedListModel(loader_.listModelsFile, listFile);
            model && *model != loader_.Model) {
            loader_.Model = *model;
            loader_.modelChosen();
        }
    }
    TableState before = loader_.tableState();
    bool whole = true;
    for (const std::string& entry : entries) {
        const int added = loader_.AddVoiceFile(entry, folder);
        whole = whole && added == kAddAdded;
        if (added == kAddStop) break;
        loader_.repaintTable();
    }
    loader_.RefreshTable();
    loader_.RefreshScreenPreview();
    loader_.recordEdit("Загрузка списка", std::move(before));
    // A list loaded only in part is not what the list file holds.
    if (opened && whole) loader_.MarkKept(listFile);
}

bool ListCommands::saveList() {
    if (loader_.jobRunning()) return false;
    loader_.stopListening();
    platform::FileDialogOptions options;
    options.title = "Сохранение списка";
    options.filter = "*.txt;*.pls|*.txt;*.pls";
    options.defaultExt = "txt";
    options.overwritePrompt = false;
    const auto chosen = dialogs_.saveFile(options);
    if (!chosen) return false;
    return WriteList(*chosen);
}

bool ListCommands::WriteList(const std::string& path) {
    const std::string target = ResolvePath(loader_.startFolder, path);
    const std::string folder = ListFolder(target, loader_.startFolder);
    std::vector<std::string> paths;
    for (const VoiceRow& row : loader_.table.voices()) paths.push_back(row.path);
    const std::string text = ListText(folder, paths);
    platform::AtomicFile file;
    const bool ok = file.open(target) && file.write(text.data(), text.size()) && file.commit();
    if (!ok) {
        showError(box_, file.error() == platform::AtomicFile::Error::NotRegularTarget
                            ? platform::NotRegularTargetText(path)
                            : "Не удалось сохранить список " + path);
        return false;
    }
    RememberListModel(loader_.listModelsFile, target, loader_.Model);
    loader_.MarkKept(target);
    return true;
}

}  // namespace loader
