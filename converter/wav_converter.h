#pragma once
// Turns one WAV recording (PCM, mono, 16-bit, 22050 Hz) into a voice file
// beside it, through the noise gate, in the chosen encoding.
#include <cstdint>
#include <string>

#include "platform/message_box.h"
#include "voice/voice_file.h"

namespace converter {

class WavConverter {
public:
    explicit WavConverter(platform::MessageBox& prompt) : prompt_(prompt) {}

    // Samples strictly between -threshold and +threshold are quiet; after
    // NoiseGateDelay quiet samples in a row the rest of the run is silenced.
    // Both 0 switch the gate off. Set before a batch, read by every file.
    int32_t NoiseGateThreshold = 0;
    int32_t NoiseGateDelay = 0;

    // 0 when the voice file was written completely; otherwise the failure was
    // shown in an Abort/Retry/Ignore box (message as caption, path as text)
    // and the answer is returned: IDABORT, IDRETRY or IDIGNORE.
    int ConvertWavFile(const std::string& path, voice::VoiceEncoding encoding);

private:
    platform::MessageBox& prompt_;
};

// The voice file name for a recording: the path cut before its last "."
// (anywhere in the path), followed by ".TRV".
std::string VoiceFilePathFor(const std::string& wavPath);

}  // namespace converter
