#include "loader/table/open_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "loader/table/list_commands.h"

namespace loader {

OpenedFileKind KindOfOpenedFile(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".txt" || ext == ".pls") return OpenedFileKind::List;
    if (ext == ".bix" || ext == ".bie" || ext == ".bin") return OpenedFileKind::CardImage;
    return OpenedFileKind::Voice;
}

std::string OpenFiles(ListCommands& lists, const std::vector<std::string>& paths) {
    LoaderDocument& loader = lists.loader();
    if (loader.jobRunning() || paths.empty()) return {};
    if (loader.hooks.StopListening) loader.hooks.StopListening();

    // Loading a list moves the current folder to the list's, so every name
    // is made absolute before the first list is read.
    std::vector<std::string> files;
    for (const auto& p : paths) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(p, ec);
        files.push_back(ec ? p : absolute.lexically_normal().string());
    }

    loader.RememberFolderOf(files.back());
    // The files come in one go (a drop, the command line): edits not kept
    // in a list are offered for saving once, before the first list is
    // opened over them, and never between the files themselves.
    const bool anyList = std::any_of(files.begin(), files.end(), [](const std::string& f) {
        return KindOfOpenedFile(f) == OpenedFileKind::List;
    });
    if (anyList && !loader.ConfirmUnsavedChanges()) return {};

    std::string image;
    std::vector<std::string> voices;
    const auto addVoices = [&] {
        if (!voices.empty()) loader.addVoiceFiles(voices);
        voices.clear();
    };
    for (const auto& path : files) {
        switch (KindOfOpenedFile(path)) {
        case OpenedFileKind::Voice:
            voices.push_back(path);
            break;
        case OpenedFileKind::List:
            addVoices();
            lists.LoadListFile(path, ListCommands::UnsavedChanges::AlreadyAsked);
            break;
        case OpenedFileKind::CardImage:
            image = path;
            break;
        }
    }
    addVoices();
    return image;
}

}  // namespace loader
