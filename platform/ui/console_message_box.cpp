/*
 * Prints each box as one line (prefix, escaped caption, text) on the output stream and picks its
 * answer. When an input stream is given, show asks there for every box but a plain OK. Otherwise
 * it returns the fixed answer, or a default for the buttons. confirmOverwrite falls back to
 * SafeAnswer instead of that default.
 */
#include "platform/ui/console_message_box.h"

#include "platform/ui/console_output.h"

namespace platform {

void ConsoleMessageBox::print(const std::string& text, const std::string& caption) {
    // A file name may hold a newline; each box stays one line.
    out_ << prefix;
    if (!caption.empty()) out_ << EscapeControlChars(caption) << ": ";
    out_ << (escapedTexts ? OneLineMessage(text) : EscapeControlChars(text));
}

int ConsoleMessageBox::ask(Buttons buttons) {
    const bool yesNo = buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel;
    const int agree = yesNo ? IDYES : IDOK;
    // With yes set, the prompt and the "y" are still printed, so the output shows what was agreed.
    if (yes_) {
        out_ << " [y/N] y\n";
        out_.flush();
        return agree;
    }
    out_ << " [y/N] " << std::flush;
    std::string answer;
    const bool got = bool(std::getline(*in_, answer));
    // At end of input the prompt line is closed, and the box gets SafeAnswer.
    if (!got) out_ << '\n' << std::flush;
    const bool agreed = got && (answer == "y" || answer == "Y" || answer == "yes" || answer == "д" ||
                                answer == "Д" || answer == "да");
    return agreed ? agree : SafeAnswer(buttons);
}

int ConsoleMessageBox::confirmOverwrite(const std::string& text, const std::string& caption, Buttons buttons,
                                        Icon icon) {
    if (in_) return show(text, caption, buttons, icon);
    print(text, caption);
    out_ << '\n';
    out_.flush();
    return answer_ ? *answer_ : SafeAnswer(buttons);
}

int ConsoleMessageBox::show(const std::string& text, const std::string& caption,
                            Buttons buttons, Icon /*icon*/) {
    print(text, caption);
    if (in_ && buttons != Buttons::Ok) return ask(buttons);
    out_ << '\n';
    out_.flush();
    if (answer_) return *answer_;
    // With no fixed answer: Abort for AbortRetryIgnore, Yes for both yes/no sets, OK for the rest.
    switch (buttons) {
        case Buttons::AbortRetryIgnore: return IDABORT;
        case Buttons::YesNo:
        case Buttons::YesNoCancel: return IDYES;
        case Buttons::Ok:
        case Buttons::OkCancel: break;
    }
    return IDOK;
}

}  // namespace platform
