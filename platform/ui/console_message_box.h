#pragma once
// Message boxes of the command-line programs: each box becomes one line on
// the error stream, "<caption>: <text>". A box that only tells is answered
// at once; a question is answered at once too (with a fixed answer where the
// caller chose one, otherwise with its first button, or before an overwrite
// with its safe answer), unless the box asks the user: then it is asked on
// the terminal with "[y/N]", and anything but a yes keeps things as they are.
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "platform/ui/message_box.h"

namespace platform {

class ConsoleMessageBox : public MessageBox {
public:
    // Answers every box by itself.
    explicit ConsoleMessageBox(std::ostream& out, std::optional<int> answer = std::nullopt)
        : out_(out), answer_(answer) {}
    // Asks every question on in (y, yes, д, да go on); with yes, answers yes
    // by itself and says so.
    ConsoleMessageBox(std::ostream& out, std::istream& in, bool yes) : out_(out), in_(&in), yes_(yes) {}

    // Put before each box: what it is about ("/dev/sdb: ").
    std::string prefix;
    // The texts come with the names in them escaped already and with line
    // breaks of their own, which become separators; otherwise every control
    // character of a text is escaped.
    bool escapedTexts = false;

    int show(const std::string& text, const std::string& caption, Buttons buttons,
             Icon icon) override;
    int confirmOverwrite(const std::string& text, const std::string& caption, Buttons buttons,
                         Icon icon) override;

private:
    void print(const std::string& text, const std::string& caption);
    int ask(Buttons buttons);

    std::ostream& out_;
    std::optional<int> answer_;
    std::istream* in_ = nullptr;
    bool yes_ = false;
};

}  // namespace platform
