#pragma once
// Message boxes of the command-line programs: each box becomes one line on
// the error stream, "<caption>: <text>", and is answered at once — with a
// fixed answer where the caller chose one, otherwise with its first button
// (a question before an overwrite: with its safe answer).
#include <optional>
#include <ostream>

#include "platform/message_box.h"

namespace platform {

class ConsoleMessageBox : public MessageBox {
public:
    explicit ConsoleMessageBox(std::ostream& out, std::optional<int> answer = std::nullopt)
        : out_(out), answer_(answer) {}

    int show(const std::string& text, const std::string& caption, Buttons buttons,
             Icon icon) override;
    int confirmOverwrite(const std::string& text, const std::string& caption, Buttons buttons,
                         Icon icon) override;

private:
    void print(const std::string& text, const std::string& caption);

    std::ostream& out_;
    std::optional<int> answer_;
};

}  // namespace platform
