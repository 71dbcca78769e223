#pragma once
// The converter's boxes about one recording, as the window shows them. The
// conversion puts its message in the title bar and the file in the body, as
// the converter always did; a title bar cuts a long message, or is not read
// at all, so the body says the problem too, above the file, and adds what
// to do where there is something to do.
#include <string>

#include "platform/ui/message_box.h"

namespace converter {

// The hint under a recording that only "Любой формат" would take.
inline constexpr const char* kAnyFormatHint = "Включите «Любой формат», чтобы преобразовать такой файл";

class RecordingProblemBox : public platform::MessageBox {
public:
    explicit RecordingProblemBox(platform::MessageBox& box) : box_(box) {}

    // text is the file, caption the problem; the body becomes
    // "<problem>\n<file>", with the hint below it when hintAnyFormat is set
    // and the recording is refused as no plain WAV.
    int show(const std::string& text, const std::string& caption, platform::Buttons buttons,
             platform::Icon icon) override;

    // Set for a batch that runs without "Любой формат".
    bool hintAnyFormat = false;

private:
    platform::MessageBox& box_;
};

}  // namespace converter
