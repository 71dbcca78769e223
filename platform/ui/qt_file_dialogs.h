#pragma once
// Open and save dialogs over QFileDialog. A dialog without a folder of its
// own starts where the user last chose or opened a file, the home folder at
// first; that folder is kept in the program's settings (QSettings) from one
// run to the next.
#include <string>

#include "platform/ui/file_dialog.h"

class QFileDialog;
class QWidget;

namespace platform {

class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* owner = nullptr) : owner_(owner) {}
    // The window the dialogs belong to; without one, the active window.
    void setOwner(QWidget* owner) { owner_ = owner; }
    std::optional<std::vector<std::string>> openFiles(const FileDialogOptions& options) override;
    std::optional<std::string> saveFile(const FileDialogOptions& options) override;
    void rememberFolderOf(const std::string& file) override;
    std::optional<std::string> chooseFolder(const FileDialogOptions& options) override;
    std::string lastFolder() const override;

private:
    void configure(QFileDialog& dialog, const FileDialogOptions& options);
    void remember(const std::string& folder);

    QWidget* owner_;
    std::string lastFolder_;
    bool settingsRead_ = false;
};

}  // namespace platform
