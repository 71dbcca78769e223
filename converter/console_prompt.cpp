/*
 * Writes each prompt's caption and text as one line to the error stream, then returns the fixed
 * answer at once.
 */
#include "converter/console_prompt.h"

namespace converter {

int ConsolePrompt::show(const std::string& text, const std::string& caption,
                        platform::Buttons /*buttons*/, platform::Icon /*icon*/) {
    err_ << caption << ": " << text << '\n';
    err_.flush();
    return answer_;
}

}  // namespace converter
