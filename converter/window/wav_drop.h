#pragma once
// WAV recordings dropped on the converter window are converted exactly as if
// they had been chosen with "Файлы Wav": the drop presses the button, and the
// open dialog behind it answers with the dropped files instead of asking.
#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "converter/window/recording_problem_box.h"
#include "platform/ui/file_dialog.h"

class TForm1;

namespace converter {

// The converter window's open dialog: the dropped files when a drop is being
// handled, the real dialog otherwise.
class DropAwareFileDialogs : public platform::FileDialogs {
public:
    explicit DropAwareFileDialogs(platform::FileDialogs& dialogs) : dialogs_(dialogs) {}

    std::optional<std::vector<std::string>> openFiles(const platform::FileDialogOptions& options) override;
    std::optional<std::string> saveFile(const platform::FileDialogOptions& options) override {
        return dialogs_.saveFile(options);
    }
    void rememberFolderOf(const std::string& file) override { dialogs_.rememberFolderOf(file); }
    std::optional<std::string> chooseFolder(const platform::FileDialogOptions& options) override {
        return dialogs_.chooseFolder(options);
    }
    std::string lastFolder() const override { return dialogs_.lastFolder(); }

private:
    friend class WavDrop;
    platform::FileDialogs& dialogs_;
    std::optional<std::vector<std::string>> dropped_;
};

// Takes drops of local files on the window while "Файлы Wav" is available.
class WavDrop : public QObject {
public:
    // `form` must have been made with `dialogs` as its file dialogs.
    WavDrop(TForm1& form, DropAwareFileDialogs& dialogs);

    // Converts dropped files with the window's current settings.
    void convert(const std::vector<std::string>& files);

private:

    TForm1& form_;
    DropAwareFileDialogs& dialogs_;
};

}  // namespace converter
