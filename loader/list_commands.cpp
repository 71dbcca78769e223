// Loading and saving voice lists.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "loader/list_file.h"
#include "loader/loader.h"
#include "platform/file_dialog.h"
#include "platform/file_handle.h"
#include "platform/message_box.h"

namespace loader {

namespace {

void showError(platform::MessageBox& messages, const std::string& text) {
    messages.show(text, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
}

}  // namespace

void Loader::GetListBtnClick() {
    if (BuildInProgress) return;
    stopListening();
    platform::FileDialogOptions options;
    options.filter = "*.pls; *.txt|*.pls; *.txt|Все файлы|*.*";
    const auto chosen = dialogs_.openFiles(options);
    if (!chosen || chosen->empty()) return;
    LoadListFile(chosen->front());
}

void Loader::LoadListFile(const std::string& listPath) {
    if (BuildInProgress) return;
    const std::string listFile = ResolvePath(startFolder, listPath);
    auto file = platform::FileHandle::Open(listFile, "rb");
    if (!file) {
        showError(messages_, "Не удалось открыть список " + listPath);
        return;
    }
    // Entries name voices lying in the list's folder unless they hold a full
    // path; the rows keep where they were found, whatever is loaded later.
    const std::string folder = ListFolder(listFile, startFolder);
    while (const auto entry = ReadListLine(file.get())) {
        if (AddVoiceFile(*entry, folder) == kAddStop) break;
        repaintTable();
    }
    file.reset();
    RefreshTable();
    RefreshScreenPreview();
}

void Loader::SaveListBtnClick() {
    if (BuildInProgress) return;
    stopListening();
    platform::FileDialogOptions options;
    options.title = "Сохранение списка";
    options.filter = "*.txt;*.pls|*.txt;*.pls";
    options.defaultExt = "txt";
    options.overwritePrompt = false;
    const auto chosen = dialogs_.saveFile(options);
    if (!chosen) return;
    WriteList(*chosen);
}

bool Loader::WriteList(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(ResolvePath(startFolder, path));
    const std::string folder = ListFolder(target.string(), startFolder);
    fs::path temp = target;
    temp += ".saving";
    bool ok = false;
    {
        auto file = platform::FileHandle::Open(temp.string(), "wb");
        if (file) {
            ok = true;
            for (const VoiceRow& row : table.voices()) {
                if (!ok) break;
                const std::string line = ListEntryFor(folder, row.path) + "\r\n";
                ok = std::fwrite(line.data(), 1, line.size(), file.get()) == line.size();
            }
            ok = std::fflush(file.get()) == 0 && ok;
            ok = file.close() && ok;
        }
    }
    std::error_code ec;
    if (ok) {
        fs::rename(temp, target, ec);
        ok = !ec;
    }
    if (!ok) {
        fs::remove(temp, ec);
        showError(messages_, "Не удалось сохранить список " + path);
    }
    return ok;
}

}  // namespace loader
