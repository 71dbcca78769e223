#include "converter/wav_converter.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "converter/buffered_file.h"
#include "converter/noise_gate.h"
#include "converter/recording_reader.h"
#include "converter/sample_source.h"
#include "voice/adpcm.h"

namespace converter {
namespace {

constexpr const char* kFileNotFound = "Файл не найден";
constexpr const char* kNotWav = "Не Wav-файл";
constexpr const char* kBadFormat = "Неверный формат файла";
constexpr const char* kBadChunk = "Неверный блок данных файла";
constexpr const char* kCannotCreate = "Не могу создать файл";
constexpr const char* kUnexpectedEnd = "Неожиданный конец файла";
constexpr const char* kCannotWrite = "Ошибка записи файла";
constexpr const char* kNotRegular = "Не обычный файл";
constexpr const char* kNotRegularTarget = "Не обычный файл, заменить нельзя";
constexpr const char* kTooLong = "Запись слишком длинна для голосового файла";

// Samples per block; even, so only the last block of a voice can leave an
// ADPCM code without its partner.
constexpr std::size_t kBlockSamples = 32 * 1024;

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
bool idIs(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// The samples of a WAV data chunk, little-endian 16-bit, read as needed.
class WavSamples : public SampleSource {
public:
    explicit WavSamples(InputFile& in) : in_(in) {}
    std::size_t read(int16_t* to, std::size_t count) override {
        raw_.resize(count * 2);
        const std::size_t got = in_.read(raw_.data(), count * 2) / 2;
        for (std::size_t i = 0; i < got; ++i) to[i] = static_cast<int16_t>(le16(&raw_[2 * i]));
        return got;
    }

private:
    InputFile& in_;
    std::vector<uint8_t> raw_;
};

// Reads `count` samples, gates them and writes them in the encoding. False
// when the recording ends early; what was read before stays written.
bool ConvertSamples(SampleSource& in, OutputFile& out, uint32_t count,
                    voice::VoiceEncoding encoding, NoiseGate gate, bool gateActive) {
    std::vector<int16_t> samples(kBlockSamples);
    std::vector<uint8_t> encoded(kBlockSamples * 2);
    voice::AdpcmState state;
    uint32_t left = count;
    while (left > 0 && !out.failed()) {
        const std::size_t want = std::min<std::size_t>(left, kBlockSamples);
        const std::size_t got = in.read(samples.data(), want);
        if (gateActive)
            for (std::size_t i = 0; i < got; ++i) samples[i] = gate.apply(samples[i]);

        std::size_t bytes = 0;
        switch (encoding) {
            case voice::VoiceEncoding::Adpcm4:
                voice::AdpcmEncodePacked(samples.data(), got, encoded.data(), state);
                // A lone code is written only at the true end of the voice;
                // a recording cut short loses it, as the device never plays it.
                bytes = got == want ? (got + 1) / 2 : got / 2;
                break;
            case voice::VoiceEncoding::Pcm8:
                for (std::size_t i = 0; i < got; ++i)
                    encoded[i] = static_cast<uint8_t>(voice::Pcm8FromSample(samples[i]));
                bytes = got;
                break;
            case voice::VoiceEncoding::Pcm16:
                for (std::size_t i = 0; i < got; ++i) {
                    const auto u = static_cast<uint16_t>(samples[i]);
                    encoded[2 * i] = uint8_t(u);
                    encoded[2 * i + 1] = uint8_t(u >> 8);
                }
                bytes = got * 2;
                break;
        }
        out.write(encoded.data(), bytes);
        if (got < want) return false;
        left -= uint32_t(want);
    }
    return true;
}

// Reads the header of a recording up to its data chunk, as the device's
// recordings are: PCM, mono, 16-bit, 22050 Hz. Null when it is one (dataSize
// then holds the data chunk's size), else the message naming the fault.
const char* ReadPlainWavHeader(InputFile& in, uint32_t* dataSize) {
    uint8_t riff[12];
    if (in.read(riff, sizeof riff) != sizeof riff || !idIs(riff, "RIFF") || !idIs(riff + 8, "WAVE"))
        return kNotWav;

    // The format chunk's header and its 16 format bytes.
    uint8_t fmt[24];
    if (in.read(fmt, sizeof fmt) != sizeof fmt || !idIs(fmt, "fmt ")) return kBadFormat;
    const uint32_t fmtSize = le32(fmt + 4);
    if (le16(fmt + 8) != 1 || le16(fmt + 10) != 1 || le16(fmt + 22) != 16) return kBadFormat;
    if (le32(fmt + 12) != uint32_t(voice::kVoiceSampleRate)) return kBadFormat;
    // Shorter than the 16 bytes just read: the file contradicts itself.
    if (fmtSize < 16) return kBadFormat;
    in.skip(uint64_t(fmtSize) - 16 + (fmtSize & 1));

    for (;;) {
        uint8_t chunk[8];
        if (in.read(chunk, sizeof chunk) != sizeof chunk) return kBadChunk;
        const uint32_t size = le32(chunk + 4);
        if (idIs(chunk, "data")) {
            *dataSize = size;
            return nullptr;
        }
        in.skip(uint64_t(size) + (size & 1));
    }
}

// The faults of a recording that is simply of another kind than the device's
// WAV: the input layer for any recording reads such files.
bool IsOtherRecordingKind(const std::string& message) { return message == kNotWav || message == kBadFormat; }

}  // namespace

bool RefusedAsNoPlainWav(const std::string& message) { return IsOtherRecordingKind(message); }

bool NeedsAnyInput(const std::string& path) {
    InputFile in;
    if (!in.open(path)) return false;
    uint32_t dataSize = 0;
    const char* fault = ReadPlainWavHeader(in, &dataSize);
    return fault && IsOtherRecordingKind(fault);
}

std::size_t HeldSamples::read(int16_t* to, std::size_t count) {
    const std::size_t n = std::min(count, samples_.size() - next_);
    std::copy_n(samples_.begin() + std::ptrdiff_t(next_), n, to);
    next_ += n;
    return n;
}

int64_t MaxVoiceSamples(voice::VoiceEncoding encoding) {
    return encoding == voice::VoiceEncoding::Pcm16 ? INT32_MAX / 2 : INT32_MAX;
}

std::string VoiceFilePathFor(const std::string& wavPath) {
    const auto dot = wavPath.rfind('.');
    return (dot == std::string::npos ? wavPath : wavPath.substr(0, dot)) + ".TRV";
}

int WavConverter::fail(const char* message, const std::string& where) {
    return prompt_.show(where, message, platform::Buttons::AbortRetryIgnore, platform::Icon::None);
}

int WavConverter::ConvertWavFile(const std::string& path, voice::VoiceEncoding encoding) {
    if (AnyInput.enabled) return convertAnyRecording(path, encoding);

    InputFile in;
    // A folder is simply no recording; a FIFO or a device is named for what it is.
    std::error_code notFolder;
    if (!in.open(path))
        return fail(in.notRegular() && !std::filesystem::is_directory(path, notFolder) ? kNotRegular
                                                                                       : kFileNotFound,
                    path);

    uint32_t dataSize = 0;
    if (const char* fault = ReadPlainWavHeader(in, &dataSize)) return fail(fault, path);

    // The first sample of a recording is not part of the voice.
    uint32_t count = dataSize / 2;
    if (count > 0) {
        uint8_t first[2];
        in.read(first, sizeof first);
        --count;
    }
    WavSamples samples(in);
    return writeVoice(path, samples, count, encoding);
}

int WavConverter::writeVoice(const std::string& path, SampleSource& samples, uint32_t count,
                             voice::VoiceEncoding encoding) {
    // The voice file stores its data length and sample count as signed 32-bit
    // numbers: a longer voice is refused before anything is written.
    const uint64_t dataLength =
        encoding == voice::VoiceEncoding::Adpcm4 ? (uint64_t{count} + 1) / 2
        : encoding == voice::VoiceEncoding::Pcm8 ? uint64_t{count}
                                                 : uint64_t{count} * 2;
    if (count > uint32_t(INT32_MAX) || dataLength > uint64_t(INT32_MAX)) return fail(kTooLong, path);

    const std::string outPath = VoiceFilePathFor(path);
    // A recording already named *.TRV (or linked there) would be emptied by
    // creating its own voice file before it is read.
    std::error_code notThere;
    if (std::filesystem::equivalent(path, outPath, notThere)) return fail(kCannotCreate, outPath);
    OutputFile out;
    if (!out.open(outPath)) {
        std::error_code notFolder;
        return fail(out.notRegularTarget() && !std::filesystem::is_directory(outPath, notFolder)
                        ? kNotRegularTarget
                        : kCannotCreate,
                    outPath);
    }

    // The header announces the count the data chunk promised, before a single
    // sample is read.
    const auto header =
        voice::VoiceFileHeader::ForSamples(static_cast<int32_t>(count), encoding).toBytes();
    out.write(header.data(), header.size());

    const bool gateActive = !(NoiseGateThreshold <= 0 && NoiseGateDelay >= 0);
    const bool complete = ConvertSamples(samples, out, count, encoding,
                                         NoiseGate(NoiseGateThreshold, NoiseGateDelay), gateActive);
    // What was converted of a recording that ends early is kept, as a voice.
    if (!out.commit()) {
        // A voice file cut short by a full disk would load as a voice with
        // missing data; better none at all (an older one stays).
        return fail(out.notRegularTarget() ? kNotRegularTarget : kCannotWrite, outPath);
    }
    if (!complete) return fail(kUnexpectedEnd, path);
    return 0;
}

int WavConverter::convertAnyRecording(const std::string& path, voice::VoiceEncoding encoding) {
    const auto bytes = FileRecordingBytes::Open(path);
    if (!bytes) return fail(kFileNotFound, path);
    RecordingSettings settings;
    settings.normalize = AnyInput.normalize;
    settings.trim = AnyInput.trim;
    settings.trimThreshold = NoiseGateThreshold;
    settings.maxSamples = MaxVoiceSamples(encoding);
    // Decoded whole before the voice file is created: a recording that cannot
    // be read to its end, or would not fit, leaves nothing behind.
    const RecordingRead read = ReadAnyRecording(*bytes, settings);
    switch (read.status) {
        case RecordingRead::Status::Read: break;
        case RecordingRead::Status::Unreadable: return fail(read.reason.c_str(), path);
        case RecordingRead::Status::BadFormat: return fail(kBadFormat, path);
        case RecordingRead::Status::TooLong: return fail(kTooLong, path);
    }
    HeldSamples samples(read.samples);
    return writeVoice(path, samples, uint32_t(read.samples.size()), encoding);
}

}  // namespace converter
