#include "loader/image/console_message_box.h"

namespace loader::image {

int ConsoleMessageBox::show(const std::string& text, const std::string& caption,
                            platform::Buttons buttons, platform::Icon) {
    // An empty caption prints only the text, with no "caption: " prefix.
    if (caption.empty()) {
        std::fprintf(out_, "%s\n", text.c_str());
    } else {
        std::fprintf(out_, "%s: %s\n", caption.c_str(), text.c_str());
    }
    // Button sets not listed here, `OkCancel` among them, answer `IDOK`.
    switch (buttons) {
    case platform::Buttons::AbortRetryIgnore: return platform::IDABORT;
    case platform::Buttons::YesNo: return platform::IDYES;
    default: return platform::IDOK;
    }
}

}  // namespace loader::image
