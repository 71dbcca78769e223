/*
 * Prints each box as one escaped line on the stream it was given and answers it at once: with the
 * fixed answer when one was passed in, otherwise from the buttons alone, so no box ever waits for
 * input.
 */
#include "platform/console_message_box.h"

#include "platform/console_output.h"

namespace platform {

void ConsoleMessageBox::print(const std::string& text, const std::string& caption) {
    // A file name may hold a newline; each box stays one line.
    if (!caption.empty()) out_ << EscapeControlChars(caption) << ": ";
    out_ << EscapeControlChars(text) << '\n';
    // Flushed at once, so the line shows before whatever the program does next.
    out_.flush();
}

int ConsoleMessageBox::confirmOverwrite(const std::string& text, const std::string& caption, Buttons buttons,
                                        Icon /*icon*/) {
    print(text, caption);
    return answer_ ? *answer_ : SafeAnswer(buttons);
}

int ConsoleMessageBox::show(const std::string& text, const std::string& caption,
                            Buttons buttons, Icon /*icon*/) {
    print(text, caption);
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
