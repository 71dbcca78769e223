#pragma once
// Builds a card image file from the voice table: the directory, the voice
// records streamed from the voice files, and for the screen model every
// picture the device shows.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "loader/image/card_layout.h"
#include "loader/image/pictures/screen_graphics.h"
#include "platform/ui/message_box.h"
#include "voice/voice_file.h"

namespace loader::image {

// One table row as the builder needs it.
struct VoiceSource {
    std::string fileName;  // the name shown in the table; the menu item's name
    std::string path;      // where the voice file is read from
    std::string shownAs{};  // how messages name the file; the path when empty
};

// What the window does while a build runs. Every call has a no-op default so
// the command line needs none of it.
class BuildObserver {
public:
    virtual ~BuildObserver() = default;
    // The busy strip "Обработка файлов..." under the table.
    virtual void showBusyPanel(bool /*visible*/) {}
    // The table draws the rows already written in bold while this is set.
    virtual void setBuildInProgress(bool /*inProgress*/) {}
    // Before each voice: lets pending window messages through (the Esc key)
    // and returns whether the user asked to cancel.
    virtual bool processPendingAndCheckCancel() { return false; }
    // The build starts on voice row `row` (1-based): select and repaint it.
    virtual void voiceStarted(int /*row*/) {}
    // The build ended (done, failed or cancelled): select row 1, refresh.
    virtual void buildEnded() {}
    // A glyph or resource picture was just made on the debug view's canvas.
    virtual void pictureMade() {}
};

class CardImageBuilder {
public:
    explicit CardImageBuilder(platform::MessageBox& box, BuildObserver* observer = nullptr);

    // Builds the image of voices for model into path. The image is made
    // beside path under a temporary name and renamed at the end, so a failed
    // or cancelled build leaves neither a partial image nor a damaged older
    // file. False after an error message, or on cancel (no message).
    bool BuildCardImage(const std::string& path, const std::vector<VoiceSource>& voices,
                        DeviceModel model);

    // Receives the last glyph or resource canvas (the debug view), if set.
    DebugView* debugView = nullptr;

private:
    platform::MessageBox& box_;
    BuildObserver* observer_;
    BuildObserver noObserver_;
};

// Why the builder cannot use a voice file with this header, as the message
// naming path; nullopt when it can: the magic is there, neither length is
// negative, the sample count fits the directory's 24 bits and the data is
// long enough for the samples in a known encoding.
std::optional<std::string> VoiceHeaderProblem(const voice::VoiceFileHeader& header,
                                              const std::string& path);

// Appends the voice file at path as a voice record at the image's current
// end (block startBlock), fills the 16-byte entry, and returns startBlock
// plus the record's blocks; -1 with *error set when the voice file cannot be
// read or its header is unusable, or the image cannot be written. Messages
// name the file shownAs, or path when it is empty.
int64_t AppendVoiceFile(uint32_t startBlock, const std::string& path, uint8_t* entry,
                        std::FILE* image, std::string* error, const std::string& shownAs = {});
// The same for a voice carried inside the loader ("ALARMSOUND", "TIMERSOUND").
int64_t AppendResourceVoice(uint32_t startBlock, const std::string& resourceName,
                            uint8_t* entry, std::FILE* image, std::string* error);

}  // namespace loader::image
