#include "converter/window/wav_drop.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <utility>

#include "converter/core/wav_converter.h"
#include "converter/window/converter_window.h"
#include "platform/files/text.h"
#include "platform/ui/local_file_drop.h"

namespace converter {

std::optional<std::vector<std::string>> DropAwareFileDialogs::openFiles(
    const platform::FileDialogOptions& options) {
    if (dropped_) {
        // The next dialog starts where the files came from.
        if (!dropped_->empty()) dialogs_.rememberFolderOf(dropped_->back());
        return std::exchange(dropped_, std::nullopt);
    }
    return dialogs_.openFiles(options);
}

WavDrop::WavDrop(TForm1& form, DropAwareFileDialogs& dialogs) : QObject(&form), form_(form), dialogs_(dialogs) {
    new platform::LocalFileDrop(
        form_, [this] { return form_.Button1->isEnabled(); },
        [this](const std::vector<std::string>& files) { convert(files); });
}

void WavDrop::convert(const std::vector<std::string>& files) {
    if (files.empty() || !form_.Button1->isEnabled()) return;
    dialogs_.dropped_ = files;
    // The button's own path: the gate settings are read, a failure is shown
    // by the window's error display, the controls wait for the batch, and a
    // recording only "Любой формат" takes says so as it does from the dialog.
    form_.Button1->click();
    dialogs_.dropped_.reset();
}

}  // namespace converter
