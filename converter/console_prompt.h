#pragma once
// The converter's Abort/Retry/Ignore box on a console: the failure becomes
// one line, "<message>: <path>", and is answered at once with a fixed button.
#include <ostream>

#include "platform/message_box.h"

namespace converter {

class ConsolePrompt : public platform::MessageBox {
public:
    ConsolePrompt(std::ostream& err, int answer) : err_(err), answer_(answer) {}

    int show(const std::string& text, const std::string& caption, platform::Buttons buttons,
             platform::Icon icon) override;

private:
    std::ostream& err_;
    int answer_;
};

}  // namespace converter
