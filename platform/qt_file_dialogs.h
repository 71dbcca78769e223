#pragma once
// Open and save dialogs over QFileDialog.
#include "platform/file_dialog.h"

class QWidget;

namespace platform {

class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* owner = nullptr) : owner_(owner) {}
    std::optional<std::vector<std::string>> openFiles(const FileDialogOptions& options) override;
    std::optional<std::string> saveFile(const FileDialogOptions& options) override;

private:
    QWidget* owner_;
};

}  // namespace platform
