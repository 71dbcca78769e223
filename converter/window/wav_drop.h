#pragma once
// WAV recordings dropped on the converter window are converted exactly as if
// they had been chosen with "Файлы Wav": the drop presses the button, and the
// open dialog behind it answers with the dropped files instead of asking.
#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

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

// The converter window's boxes: while dropped recordings are converted, a
// recording that only "Любой формат" would take gets a second line saying so.
class AnyFormatHintBox : public platform::MessageBox {
public:
    explicit AnyFormatHintBox(platform::MessageBox& box) : box_(box) {}
    int show(const std::string& text, const std::string& caption, platform::Buttons buttons,
             platform::Icon icon) override;

private:
    friend class WavDrop;
    platform::MessageBox& box_;
    bool active_ = false;
};

// The second line of such a box.
inline constexpr const char* kAnyFormatHint = "Включите «Любой формат», чтобы преобразовать такой файл";

// Takes drops of local files on the window while "Файлы Wav" is available.
class WavDrop : public QObject {
public:
    // `form` must have been made with `dialogs` as its file dialogs and
    // `hints` as its message box.
    WavDrop(TForm1& form, DropAwareFileDialogs& dialogs, AnyFormatHintBox& hints);

    // Converts dropped files with the window's current settings.
    void convert(const std::vector<std::string>& files);

private:
    void run(const std::vector<std::string>& files, bool hint);

    TForm1& form_;
    DropAwareFileDialogs& dialogs_;
    AnyFormatHintBox& hints_;
};

}  // namespace converter
