#pragma once
// Open and save dialogs. Filters are written the classic way,
// "description|pattern|description|pattern"; patterns may list several
// globs separated by ';'.
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FileDialogOptions {
    std::string title;
    std::string filter;
    std::string defaultExt;   // without the dot; appended when the user types none
    std::string initialDir;   // empty or a drive path ("C:\"): the user's home folder
    bool multiSelect = false;
    bool overwritePrompt = false;
    std::string fileName{};   // the name offered in the name field
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen files in the dialog's order, or nullopt when cancelled.
    // Confirming leaves the process's current folder at the chosen file's
    // folder, as list loading relies on.
    virtual std::optional<std::vector<std::string>> openFiles(const FileDialogOptions& options) = 0;
    // The chosen file name, or nullopt when cancelled.
    virtual std::optional<std::string> saveFile(const FileDialogOptions& options) = 0;
    // A file the user opened another way (named on the command line,
    // dropped on a window): the next dialog without a folder of its own
    // starts in that file's folder, as if it had been chosen there.
    virtual void rememberFolderOf(const std::string& file) { (void)file; }
    // A folder to put files in: an existing one, or one that is still to be
    // made, whose name the user typed or took from options.fileName. Its
    // full path, or nullopt when cancelled.
    virtual std::optional<std::string> chooseFolder(const FileDialogOptions& options) = 0;
    // The folder the user last chose a file or folder in; the home folder
    // before that.
    virtual std::string lastFolder() const = 0;
};

}  // namespace platform
