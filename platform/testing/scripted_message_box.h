#pragma once
// Test double: answers message boxes from a script and records what was shown.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"

namespace platform::testing {

struct ShownBox {
    std::string text;
    std::string caption;
    Buttons buttons;
    Icon icon;
    // Asked before an overwrite: the safe answer is the default and Esc's.
    bool safeDefault = false;
};

class ScriptedMessageBox : public MessageBox {
public:
    // Answers used in order; when they run out, `fallback` answers.
    std::deque<int> answers;
    int fallback = IDOK;
    std::vector<ShownBox> shown;
    // Called as each box appears, before it is answered, so a test can look
    // at the window behind the box.
    std::function<void(const ShownBox&)> onShow;

    int show(const std::string& text, const std::string& caption, Buttons buttons,
             Icon icon) override {
        return answer({text, caption, buttons, icon, false});
    }
    int confirmOverwrite(const std::string& text, const std::string& caption, Buttons buttons,
                         Icon icon) override {
        return answer({text, caption, buttons, icon, true});
    }

private:
    int answer(ShownBox box) {
        shown.push_back(std::move(box));
        if (onShow) onShow(shown.back());
        if (answers.empty()) return fallback;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace platform::testing
