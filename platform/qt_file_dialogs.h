#pragma once
// Open and save dialogs over QFileDialog. A dialog without a folder of its
// own starts where the user last chose a file, the home folder at first.
#include <string>

#include "platform/file_dialog.h"

class QFileDialog;
class QWidget;

namespace platform {

class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* owner = nullptr) : owner_(owner) {}
    std::optional<std::vector<std::string>> openFiles(const FileDialogOptions& options) override;
    std::optional<std::string> saveFile(const FileDialogOptions& options) override;
    std::optional<std::string> chooseFolder(const FileDialogOptions& options) override;
    std::string lastFolder() const override;

private:
    void configure(QFileDialog& dialog, const FileDialogOptions& options) const;

    QWidget* owner_;
    std::string lastFolder_;
};

}  // namespace platform
