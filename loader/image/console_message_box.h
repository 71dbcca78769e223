#pragma once
// Message boxes of the command line: the text goes to stderr, and every box
// is answered with its first button.
#include <cstdio>
#include <string>

#include "platform/message_box.h"

namespace loader::image {

class ConsoleMessageBox : public platform::MessageBox {
public:
    explicit ConsoleMessageBox(std::FILE* out = stderr) : out_(out) {}
    int show(const std::string& text, const std::string& caption, platform::Buttons buttons,
             platform::Icon icon) override;

private:
    std::FILE* out_;
};

}  // namespace loader::image
