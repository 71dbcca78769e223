#include "platform/console_message_box.h"

#include "platform/console_output.h"

namespace platform {

int ConsoleMessageBox::show(const std::string& text, const std::string& caption,
                            Buttons buttons, Icon /*icon*/) {
    // A file name may hold a newline; each box stays one line.
    if (!caption.empty()) out_ << EscapeControlChars(caption) << ": ";
    out_ << EscapeControlChars(text) << '\n';
    out_.flush();
    if (answer_) return *answer_;
    switch (buttons) {
        case Buttons::AbortRetryIgnore: return IDABORT;
        case Buttons::YesNo: return IDYES;
        case Buttons::Ok:
        case Buttons::OkCancel: break;
    }
    return IDOK;
}

}  // namespace platform
