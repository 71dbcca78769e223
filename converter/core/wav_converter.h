#pragma once
// Turns one WAV recording (PCM, mono, 16-bit, 22050 Hz) into a voice file
// beside it, through the noise gate, in the chosen encoding; on request a
// recording of any format, through the input layer first.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/jobs/cancel_token.h"
#include "platform/ui/message_box.h"
#include "voice/voice_file.h"

namespace converter {

class OutputFile;
class SampleSource;

// The input layer for recordings of any format, used only when asked for.
struct AnyInputSettings {
    bool enabled = false;
    bool normalize = false;  // the loudest sample at -1 dBFS
    bool trim = false;       // leading and trailing samples below the gate threshold cut
    // Every recording scaled to this loudness (LUFS), instead of normalize.
    // Needs the input layer's samples: a WAV as the device's recordings
    // are goes through it too, even with the input layer off.
    std::optional<double> loudness;
};

// How hard the encoder tries. Standard: the device's own encoder, each
// ADPCM code chosen from its sample alone, 8-bit PCM truncated. High: the
// ADPCM codes searched for the closest decoded sound, 8-bit PCM rounded to
// the nearest value. The voice file's format is the same either way.
enum class EncoderQuality { Standard, High };

// One recording converted, before anything is shown to the user or put in
// place: what a batch's workers hand to the thread that reports.
struct PreparedVoice {
    PreparedVoice();
    ~PreparedVoice();  // a voice file not put in place is removed
    PreparedVoice(PreparedVoice&&) noexcept;
    PreparedVoice& operator=(PreparedVoice&&) noexcept;

    // The failure to tell, with the path it names; none after a complete
    // conversion.
    const char* message = nullptr;
    std::string where;
    // The voice file written, complete or as far as the recording went.
    std::unique_ptr<OutputFile> voice;
    // Stopped on request: nothing to tell, nothing to keep.
    bool cancelled = false;
    // Told once the voice is in place: it is complete, but not as loud as
    // asked ("Громкость ниже цели на N дБ").
    std::string notice;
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
    EncoderQuality Quality = EncoderQuality::Standard;

    // 0 when the voice file was written completely; otherwise the failure was
    // shown in an Abort/Retry/Ignore box (message as caption, path as text)
    // and the answer is returned: IDABORT, IDRETRY or IDIGNORE.
    int ConvertWavFile(const std::string& path, voice::VoiceEncoding encoding);

    // ConvertWavFile in two halves. PrepareVoice reads the recording and
    // writes the voice file under its temporary name, showing nothing: it
    // only reads the settings, so several may run at once on other threads.
    // A set cancel token stops it between blocks.
    PreparedVoice PrepareVoice(const std::string& path, voice::VoiceEncoding encoding,
                               const platform::CancelToken* cancel = nullptr) const;
    // Puts the voice file in place and shows the failure, if any: 0 or the
    // user's answer, as ConvertWavFile.
    int FinishVoice(PreparedVoice& prepared);

private:
    PreparedVoice prepareWav(const std::string& path, voice::VoiceEncoding encoding,
                             const platform::CancelToken* cancel) const;
    PreparedVoice prepareAnyRecording(const std::string& path, voice::VoiceEncoding encoding,
                                      const platform::CancelToken* cancel) const;

    platform::MessageBox& prompt_;
};

// The WAV path on bytes in memory, the file system left out (the fuzz
// target): the voice file's bytes, header included, as far as they were
// written, and the failure's message (none after a complete conversion).
struct WavBytesVoice {
    const char* message = nullptr;
    std::vector<uint8_t> voice;
};
WavBytesVoice ConvertWavBytes(std::span<const uint8_t> wav, voice::VoiceEncoding encoding,
                              int32_t noiseGateThreshold, int32_t noiseGateDelay,
                              EncoderQuality quality = EncoderQuality::Standard);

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
