#pragma once
// Turns one WAV recording (PCM, mono, 16-bit, 22050 Hz) into a voice file
// beside it, through the noise gate, in the chosen encoding; on request a
// recording of any format, through the input layer first.
#include <cstdint>
#include <string>

#include "platform/message_box.h"
#include "voice/voice_file.h"

namespace converter {

class SampleSource;

// The input layer for recordings of any format, used only when asked for.
struct AnyInputSettings {
    bool enabled = false;
    bool normalize = false;  // the loudest sample at -1 dBFS
    bool trim = false;       // leading and trailing samples below the gate threshold cut
};

class WavConverter {
public:
    explicit WavConverter(platform::MessageBox& prompt) : prompt_(prompt) {}

    // Samples strictly between -threshold and +threshold are quiet; after
    // NoiseGateDelay quiet samples in a row the rest of the run is silenced.
    // Both 0 switch the gate off. Set before a batch, read by every file.
    int32_t NoiseGateThreshold = 0;
    int32_t NoiseGateDelay = 0;
    // Off: only WAV recordings as the device plays them, exactly as ever.
    AnyInputSettings AnyInput;

    // 0 when the voice file was written completely; otherwise the failure was
    // shown in an Abort/Retry/Ignore box (message as caption, path as text)
    // and the answer is returned: IDABORT, IDRETRY or IDIGNORE.
    int ConvertWavFile(const std::string& path, voice::VoiceEncoding encoding);

private:
    int fail(const char* message, const std::string& where);
    int convertAnyRecording(const std::string& path, voice::VoiceEncoding encoding);
    // The voice file for `count` samples of `samples`, beside `path`; the
    // one writer of both kinds of input.
    int writeVoice(const std::string& path, SampleSource& samples, uint32_t count,
                   voice::VoiceEncoding encoding);

    platform::MessageBox& prompt_;
};

// The most samples a voice in the encoding can hold: its header counts
// samples and data bytes in 32-bit signed fields.
int64_t MaxVoiceSamples(voice::VoiceEncoding encoding);

// True for a recording that opens but is no WAV as the device's recordings
// are (PCM, mono, 16-bit, 22050 Hz): only AnyInput converts it.
bool NeedsAnyInput(const std::string& path);
// True for the failure messages of such a recording when AnyInput is off
// ("Не Wav-файл", "Неверный формат файла").
bool RefusedAsNoPlainWav(const std::string& message);

// The voice file name for a recording: the path cut before its last "."
// (anywhere in the path), followed by ".TRV".
std::string VoiceFilePathFor(const std::string& wavPath);

}  // namespace converter
