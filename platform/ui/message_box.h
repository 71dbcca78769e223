#pragma once
// Modal message boxes. Engines never show boxes themselves: they ask through
// this interface, so the window shows a real box and tests answer by script.
#include <string>

namespace platform {

enum class Buttons { Ok, OkCancel, AbortRetryIgnore, YesNo, YesNoCancel };
enum class Icon { None, Error, Warning, Information };

// The button pressed, with the classic codes callers compare against.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class MessageBox {
public:
    virtual ~MessageBox() = default;
    // Shows text with caption in the title bar; returns an ID* code.
    virtual int show(const std::string& text, const std::string& caption, Buttons buttons,
                     Icon icon) = 0;
    // A question before something of the user's is overwritten (Yes/No or
    // OK/Cancel): the answer that keeps it, No or Cancel, is the default
    // button and Esc's answer, so a hasty Enter destroys nothing. Every box
    // that a person answers gives it its own; a box that answers by itself
    // answers as show() would.
    virtual int confirmOverwrite(const std::string& text, const std::string& caption, Buttons buttons,
                                 Icon icon) {
        return show(text, caption, buttons, icon);
    }
};

// The answer that keeps things as they are: No, Cancel, Abort; OK alone.
// (Yes/No/Cancel: Cancel, which leaves everything as it was.)
inline int SafeAnswer(Buttons buttons) {
    switch (buttons) {
        case Buttons::YesNo: return IDNO;
        case Buttons::OkCancel:
        case Buttons::YesNoCancel: return IDCANCEL;
        case Buttons::AbortRetryIgnore: return IDABORT;
        case Buttons::Ok: break;
    }
    return IDOK;
}

}  // namespace platform
