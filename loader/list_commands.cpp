// Loading and saving voice lists.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "loader/list_file.h"
#include "loader/loader.h"
#include "platform/atomic_file.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"

namespace loader {

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

void showError(platform::MessageBox& messages, const std::string& text) {
    messages.show(text, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
}

}  // namespace

void Loader::GetListBtnClick() {
    // Nothing happens while buildRunning_ is set. Otherwise listening stops before the dialog
    // opens.
    if (buildRunning_) return;
    stopListening();
    platform::FileDialogOptions options;
    options.filter = "*.pls; *.txt|*.pls; *.txt|Все файлы|*.*";
    const auto chosen = dialogs_.openFiles(options);
    // A cancelled dialog or an empty selection does nothing; of several chosen files only the
    // first is loaded.
    if (!chosen || chosen->empty()) return;
    LoadListFile(chosen->front());
}

void Loader::LoadListFile(const std::string& listPath) {
    if (buildRunning_) return;
    std::vector<std::string> entries;
    std::string error;
    const ListReadStatus read = ReadListFile(listPath, &entries, &error);
    if (read != ListReadStatus::Ok) {
        // Only a Refused status shows the message ReadListFile wrote; NotFound and Unreadable get
        // this generic message naming the path.
        showError(messages_, read == ListReadStatus::Refused ? error
                                                             : "Не удалось открыть список " + listPath);
        return;
    }
    // Entries without a folder name voices lying beside the list, and stay
    // relative to that folder for listening and building later on.
    std::error_code ec;
    const auto folder = std::filesystem::absolute(listPath, ec).parent_path();
    // The process moves into the list's folder, so an entry such as "01.trv" resolves beside the
    // list. If absolute() fails, the working folder stays as it was and entries resolve from
    // there.
    if (!ec && !folder.empty()) std::filesystem::current_path(folder, ec);

    for (const std::string& entry : entries) {
        // Entries are added in list order, and the table is repainted after each one so the user
        // sees it grow. kAddStop ends the loading early.
        if (AddVoiceFile(entry) == kAddStop) break;
        repaintTable();
    }
    // The full refresh runs once, whether every entry was added or the loop stopped at kAddStop.
    RefreshTable();
    RefreshScreenPreview();
}

void Loader::SaveListBtnClick() {
    if (buildRunning_) return;
    stopListening();
    std::error_code ec;
    // The folder is taken before the dialog runs so it can be put back afterwards. If current_path
    // fails here, nothing is restored.
    const auto workingFolder = std::filesystem::current_path(ec);
    platform::FileDialogOptions options;
    options.title = "Сохранение списка";
    options.filter = "*.txt;*.pls|*.txt;*.pls";
    options.defaultExt = "txt";
    options.overwritePrompt = false;
    const auto chosen = dialogs_.saveFile(options);
    // The dialog may have moved the process; relative voice paths in the table
    // keep their meaning only in the folder they were added from.
    if (!ec) std::filesystem::current_path(workingFolder, ec);
    // The folder is restored even when the dialog is cancelled.
    if (!chosen) return;
    WriteList(*chosen);
}

bool Loader::WriteList(const std::string& path) {
    platform::AtomicFile file;
    bool ok = file.open(path);
    // Rows start at 1, so row 0 never goes into the list. Each line is the row's ColFileName cell
    // ended by CRLF. The loop stops at the first failed write.
    for (int r = 1; r < table.RowCount() && ok; ++r) {
        const std::string line = table.cell(r, ColFileName) + "\r\n";
        ok = file.write(line.data(), line.size());
    }
    // commit() runs only when open() and every write succeeded, so a partial list is never
    // committed.
    ok = ok && file.commit();
    if (!ok) {
        // A NotRegularTarget error gets its own text for the path; any other failure from open,
        // write or commit gets the generic message.
        showError(messages_, file.error() == platform::AtomicFile::Error::NotRegularTarget
                                 ? platform::NotRegularTargetText(path)
                                 : "Не удалось сохранить список " + path);
    }
    return ok;
}

}  // namespace loader
