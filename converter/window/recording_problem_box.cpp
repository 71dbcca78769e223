/*
 * Puts the problem above the file in the body, adds the hint when hintAnyFormat is set and
 * RefusedAsNoPlainWav accepts the caption, then hands everything on.
 */
#include "converter/window/recording_problem_box.h"

#include "converter/core/wav_converter.h"

namespace converter {

int RecordingProblemBox::show(const std::string& text, const std::string& caption, platform::Buttons buttons,
                              platform::Icon icon) {
    std::string body = caption.empty() ? text : caption + '\n' + text;
    if (hintAnyFormat && RefusedAsNoPlainWav(caption)) body += '\n' + std::string(kAnyFormatHint);
    return box_.show(body, caption, buttons, icon);
}

}  // namespace converter
