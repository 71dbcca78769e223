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

int AnyFormatHintBox::show(const std::string& text, const std::string& caption, platform::Buttons buttons,
                           platform::Icon icon) {
    if (active_ && buttons == platform::Buttons::AbortRetryIgnore && RefusedAsNoPlainWav(caption))
        return box_.show(text + '\n' + kAnyFormatHint, caption, buttons, icon);
    return box_.show(text, caption, buttons, icon);
}

WavDrop::WavDrop(TForm1& form, DropAwareFileDialogs& dialogs, AnyFormatHintBox& hints)
    : QObject(&form), form_(form), dialogs_(dialogs), hints_(hints) {
    new platform::LocalFileDrop(
        form_, [this] { return form_.Button1->isEnabled(); },
        [this](const std::vector<std::string>& files) { convert(files); });
}

void WavDrop::convert(const std::vector<std::string>& files) { run(files, !form_.AnyFormatBox->isChecked()); }

void WavDrop::run(const std::vector<std::string>& files, bool hint) {
    if (files.empty() || !form_.Button1->isEnabled()) return;
    dialogs_.dropped_ = files;
    hints_.active_ = hint;
    // The button's own path: the gate settings are read, a failure is shown
    // by the window's error display, the controls wait for the batch.
    form_.Button1->click();
    hints_.active_ = false;
    dialogs_.dropped_.reset();
}

}  // namespace converter
