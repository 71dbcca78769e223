#pragma once
// Turns one WAV recording (PCM, mono, 16-bit, 22050 Hz) into a voice file
// beside it, through the noise gate, in the chosen encoding; on request a
// recording of any format, through the input layer first.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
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
    // Off as well, each recording goes the way it needs: a WAV as the
    // device's recordings are through the plain path (its first sample
    // dropped), anything else through the input layer. For recordings the
    // desktop opened with the converter.
    bool whereNeeded = false;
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
    // The failure was a disk (or quota) out of room: one after the other,
    // with no other voice waiting beside it, it may well fit.
    bool outOfRoom = false;
    // The voice holds more samples than a card record can: kept, with a
    // warning.
    bool longerThanCard = false;
    // Told once the voice is in place: it is complete, but not as loud as
    // asked ("Громкость ниже цели на N дБ").
    std::string notice;
};

// The voice files a batch has put in place, by the identity the file system
// gives them (device and inode), so that a later recording of the batch
// whose voice file the file system takes for one of them (the same name
// from owl.wav and owl.mp3, a name in another letter case on FAT, the
// folder reached through a link or a bind mount) never replaces it.
class VoicesMade {
public:
    // True when the name at voicePath is one of the voices made: the file
    // there is one of them, or the name is one of theirs as its folder's
    // file system compares names.
    bool holds(const std::string& voicePath) const;
    void add(const std::string& voicePath, dev_t device, ino_t inode);

private:
    std::set<std::pair<dev_t, ino_t>> files_;
    std::set<std::string> names_;
};

// One key for every spelling of a name: its folder by device and inode (a
// link or a bind mount to the folder leads to the same), then the name, its
// letters in one case where the folder's file system takes names in either
// case for one file (FAT and exFAT, also through FUSE). A name whose folder
// cannot be looked at keys by its path text.
std::string SameNameKey(const std::string& path);

class WavConverter {
public:
    explicit WavConverter(platform::MessageBox& prompt) : prompt_(prompt) {}

    // Samples strictly between -threshold and +threshold are quiet; after
    // NoiseGateDelay quiet samples in a row the rest of the run is silenced.
    // Both 0 switch the gate off. Set before a batch, read by every file.
    int32_t NoiseGateThreshold = 0;
    int32_t NoiseGateDelay = 0;
    // A voice with more samples than this is kept but warned about: a card
    // record counts samples in 24 bits.
    uint32_t CardSampleLimit = voice::kMaxCardSampleCount;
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
    // user's answer, as ConvertWavFile. With `made`, a voice file the batch
    // has already made from another recording is not replaced: that is a
    // failure ("Голос с таким именем уже сделан из другой записи", naming
    // the recording), and the voice put in place joins `made`. A voice
    // longer than a card holds is put in place, then warned about in a box
    // of its own (the voice file's path as its text); longerThanCard then
    // says whether such a voice was put in place.
    int FinishVoice(PreparedVoice& prepared, VoicesMade* made = nullptr);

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

// The message for a recording whose voice file the batch has already made
// from another recording.
inline constexpr char kVoiceMadeFromOtherText[] = "Голос с таким именем уже сделан из другой записи";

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
