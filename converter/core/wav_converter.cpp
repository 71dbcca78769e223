#include "converter/core/wav_converter.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "converter/core/buffered_file.h"
#include "converter/core/loudness.h"
#include "converter/core/noise_gate.h"
#include "converter/core/recording_reader.h"
#include "converter/core/sample_source.h"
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

// The samples of a WAV data chunk, little-endian 16-bit, read as needed:
// straight into place, where the machine holds them the same way.
class WavSamples : public SampleSource {
public:
    explicit WavSamples(ByteStream& in) : in_(in) {}
    std::size_t read(int16_t* to, std::size_t count) override {
        const std::size_t got = in_.read(to, count * 2) / 2;
        if constexpr (std::endian::native != std::endian::little) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(to);
            for (std::size_t i = 0; i < got; ++i) to[i] = static_cast<int16_t>(le16(bytes + 2 * i));
        }
        return got;
    }

private:
    ByteStream& in_;
};

// The noise gate and the encoding, block after block, carrying their state
// from one block to the next.
class BlockEncoder {
public:
    BlockEncoder(voice::VoiceEncoding encoding, int32_t threshold, int32_t delay,
                 EncoderQuality quality)
        : encoding_(encoding), high_(quality == EncoderQuality::High), gate_(threshold, delay),
          // With the gate off (or a threshold no sample can be under and a
          // delay that is never exceeded) nothing is touched.
          gateActive_(!(threshold <= 0 && delay >= 0)),
          samples_(kBlockSamples), encoded_(kBlockSamples * 2) {
        if (high_ && encoding == voice::VoiceEncoding::Adpcm4)
            search_ = std::make_unique<voice::AdpcmSearchEncoder>();
    }

    int16_t* samples() { return samples_.data(); }
    const uint8_t* encoded() const { return encoded_.data(); }

    // Gates and encodes the first n samples of samples(); the bytes made.
    // `whole`: the block ends the voice, so a lone ADPCM code is written
    // with a zero low nibble; a recording cut short loses it instead, as
    // the device never plays it.
    std::size_t encode(std::size_t n, bool whole) {
        if (gateActive_)
            for (std::size_t i = 0; i < n; ++i) samples_[i] = gate_.apply(samples_[i]);
        switch (encoding_) {
            case voice::VoiceEncoding::Adpcm4:
                if (search_) search_->encodePacked(samples_.data(), n, encoded_.data(), state_);
                else voice::AdpcmEncodePacked(samples_.data(), n, encoded_.data(), state_);
                return whole ? (n + 1) / 2 : n / 2;
            case voice::VoiceEncoding::Pcm8:
                if (high_)
                    for (std::size_t i = 0; i < n; ++i)
                        encoded_[i] = static_cast<uint8_t>(voice::Pcm8RoundedFromSample(samples_[i]));
                else
                    for (std::size_t i = 0; i < n; ++i)
                        encoded_[i] = static_cast<uint8_t>(voice::Pcm8FromSample(samples_[i]));
                return n;
            case voice::VoiceEncoding::Pcm16:
                for (std::size_t i = 0; i < n; ++i) {
                    const auto u = static_cast<uint16_t>(samples_[i]);
                    encoded_[2 * i] = uint8_t(u);
                    encoded_[2 * i + 1] = uint8_t(u >> 8);
                }
                return n * 2;
        }
        return 0;
    }

private:
    voice::VoiceEncoding encoding_;
    bool high_;
    NoiseGate gate_;
    bool gateActive_;
    voice::AdpcmState state_;
    // The searching encoder, with the paths of one block: only for ADPCM at
    // high quality.
    std::unique_ptr<voice::AdpcmSearchEncoder> search_;
    std::vector<int16_t> samples_;
    std::vector<uint8_t> encoded_;
};

enum class Converted { Complete, CutShort, Cancelled };

// Reads `count` samples, gates them and writes them in the encoding. What
// was read of a recording that ends early stays written.
Converted ConvertSamples(SampleSource& in, ByteSink& out, uint32_t count, BlockEncoder& encoder,
                         const platform::CancelToken* cancel) {
    uint32_t left = count;
    while (left > 0 && !out.failed()) {
        if (cancel && cancel->cancelled()) return Converted::Cancelled;
        const std::size_t want = std::min<std::size_t>(left, kBlockSamples);
        const std::size_t got = in.read(encoder.samples(), want);
        out.write(encoder.encoded(), encoder.encode(got, got == want));
        if (got < want) return Converted::CutShort;
        left -= uint32_t(want);
    }
    return Converted::Complete;
}

// Reads a WAV file's headers up to its first sample that belongs to the
// voice; the failure's message, or none with the voice's sample count.
const char* ReadWavHeaders(ByteStream& in, uint32_t& count) {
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

    uint32_t dataSize = 0;
    for (;;) {
        uint8_t chunk[8];
        if (in.read(chunk, sizeof chunk) != sizeof chunk) return kBadChunk;
        const uint32_t size = le32(chunk + 4);
        if (idIs(chunk, "data")) {
            dataSize = size;
            break;
        }
        in.skip(uint64_t(size) + (size & 1));
    }

    // The first sample of a recording is not part of the voice.
    count = dataSize / 2;
    if (count > 0) {
        uint8_t first[2];
        in.read(first, sizeof first);
        --count;
    }
    return nullptr;
}

uint64_t DataBytes(uint64_t count, voice::VoiceEncoding encoding) {
    return encoding == voice::VoiceEncoding::Adpcm4 ? (count + 1) / 2
           : encoding == voice::VoiceEncoding::Pcm8 ? count
                                                    : count * 2;
}

// The message for a recording that cannot be opened: a folder is simply no
// recording; a FIFO or a device is named for what it is.
const char* OpenFailure(const platform::InputFile& input) {
    return input.problem() == platform::InputFile::Problem::NotAccepted && !input.refusedFolder()
               ? kNotRegular
               : kFileNotFound;
}

PreparedVoice Failure(const char* message, const std::string& where) {
    PreparedVoice p;
    p.message = message;
    p.where = where;
    return p;
}

// Creates the voice file for the recording at `path` under its temporary
// name; the failure's message, with the path it names, when it cannot.
std::unique_ptr<OutputFile> OpenVoiceFile(const std::string& path, PreparedVoice& failure) {
    const std::string outPath = VoiceFilePathFor(path);
    // A recording already named *.TRV (or linked there) would be emptied by
    // creating its own voice file before it is read.
    std::error_code notThere;
    if (std::filesystem::equivalent(path, outPath, notThere)) {
        failure = Failure(kCannotCreate, outPath);
        return nullptr;
    }
    auto out = std::make_unique<OutputFile>();
    if (!out->open(outPath)) {
        std::error_code notFolder;
        failure = Failure(out->notRegularTarget() && !std::filesystem::is_directory(outPath, notFolder)
                              ? kNotRegularTarget
                              : kCannotCreate,
                          outPath);
        failure.outOfRoom = out->outOfRoom();
        return nullptr;
    }
    return out;
}

// Hands the written voice to the disk: a failure there (a full disk) drops
// the voice, better none than one with missing data (an older one stays).
bool Settle(PreparedVoice& prepared, const std::string& outPath) {
    if (prepared.voice->settle()) return true;
    const bool outOfRoom = prepared.voice->outOfRoom();
    prepared = Failure(prepared.voice->notRegularTarget() ? kNotRegularTarget : kCannotWrite, outPath);
    prepared.outOfRoom = outOfRoom;
    return false;
}

// The faults of a recording that is simply of another kind than the device's
// WAV: the input layer for any recording reads such files.
bool IsOtherRecordingKind(const std::string& message) { return message == kNotWav || message == kBadFormat; }

}  // namespace

PreparedVoice::PreparedVoice() = default;
PreparedVoice::~PreparedVoice() = default;
PreparedVoice::PreparedVoice(PreparedVoice&&) noexcept = default;
PreparedVoice& PreparedVoice::operator=(PreparedVoice&&) noexcept = default;

bool RefusedAsNoPlainWav(const std::string& message) { return IsOtherRecordingKind(message); }

bool NeedsAnyInput(const std::string& path) {
    FileByteStream in;
    if (!in.open(path)) return false;
    uint32_t count = 0;
    const char* fault = ReadWavHeaders(in, count);
    return fault && IsOtherRecordingKind(fault);
}

int64_t MaxVoiceSamples(voice::VoiceEncoding encoding) {
    return encoding == voice::VoiceEncoding::Pcm16 ? INT32_MAX / 2 : INT32_MAX;
}

std::string VoiceFilePathFor(const std::string& wavPath) {
    const auto dot = wavPath.rfind('.');
    return (dot == std::string::npos ? wavPath : wavPath.substr(0, dot)) + ".TRV";
}

int WavConverter::ConvertWavFile(const std::string& path, voice::VoiceEncoding encoding) {
    PreparedVoice prepared = PrepareVoice(path, encoding);
    return FinishVoice(prepared);
}

namespace {

// File systems that take OWL.TRV and owl.TRV for one file. FUSE is counted
// in: FAT and exFAT are mounted through it where the kernel has no driver
// of its own, and a name refused there for its case is better than a voice
// replaced.
bool FoldsCase(const std::string& folder) {
    constexpr long kMsdos = 0x4d44;      // vfat, msdos
    constexpr long kExfat = 0x2011BAB0;
    constexpr long kFuse = 0x65735546;
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) return false;
    const long type = long(fs.f_type);
    return type == kMsdos || type == kExfat || type == kFuse;
}

// Appends a code point below U+0800 (two bytes) in UTF-8.
void PutUtf8(std::string& out, uint32_t c) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
}

// The name in lower case: Latin, Latin-1, Greek and Cyrillic letters, the
// ones a user's recordings are named in; other bytes stay as they are.
std::string LowerCase(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const auto b = uint8_t(name[i]);
        uint32_t c = b;
        std::size_t length = 1;
        if ((b & 0xE0) == 0xC0 && i + 1 < name.size() && (uint8_t(name[i + 1]) & 0xC0) == 0x80) {
            c = uint32_t(b & 0x1F) << 6 | (uint8_t(name[i + 1]) & 0x3F);
            length = 2;
        }
        if (length == 1) {
            out += char(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
            ++i;
            continue;
        }
        if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB) || (c >= 0x410 && c <= 0x42F))
            c += 0x20;
        else if (c >= 0x400 && c <= 0x40F)
            c += 0x50;
        PutUtf8(out, c);
        i += length;
    }
    return out;
}

}  // namespace

std::string SameNameKey(const std::string& path) {
    const std::filesystem::path p(path);
    std::filesystem::path folder = p.parent_path();
    if (folder.empty()) folder = ".";
    std::string name = p.filename().string();
    struct stat st {};
    if (name.empty() || name == "." || name == ".." || ::stat(folder.c_str(), &st) != 0) {
        std::error_code ec;
        return "path " + std::filesystem::absolute(p, ec).lexically_normal().string();
    }
    if (FoldsCase(folder.string())) name = LowerCase(name);
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "/" + name;
}

bool VoicesMade::holds(const std::string& voicePath) const {
    if (files_.empty()) return false;
    if (names_.count(SameNameKey(voicePath)) > 0) return true;
    // The name as the file system resolves it, which also knows the rules
    // of file systems not named above.
    struct stat st {};
    return ::lstat(voicePath.c_str(), &st) == 0 && files_.count({st.st_dev, st.st_ino}) > 0;
}

void VoicesMade::add(const std::string& voicePath, dev_t device, ino_t inode) {
    files_.emplace(device, inode);
    names_.insert(SameNameKey(voicePath));
}

PreparedVoice WavConverter::PrepareVoice(const std::string& path, voice::VoiceEncoding encoding,
                                         const platform::CancelToken* cancel) const {
    // A device-format WAV goes through the input layer too when its loudness
    // is to be measured there; a recording of another kind still needs "any
    // input" (or to be opened from outside) as without it.
    bool anyInput = AnyInput.enabled;
    if (!anyInput && (AnyInput.whereNeeded || AnyInput.loudness)) {
        const bool needsAnyInput = NeedsAnyInput(path);
        anyInput = (AnyInput.whereNeeded && needsAnyInput) || (AnyInput.loudness && !needsAnyInput);
    }
    return anyInput ? prepareAnyRecording(path, encoding, cancel) : prepareWav(path, encoding, cancel);
}

int WavConverter::FinishVoice(PreparedVoice& prepared, VoicesMade* made) {
    const auto fail = [&](const char* message, const std::string& where) {
        return prompt_.show(where, message, platform::Buttons::AbortRetryIgnore, platform::Icon::None);
    };
    const std::string outPath = VoiceFilePathFor(prepared.where);
    if (prepared.voice && made && made->holds(outPath)) {
        // Its temporary goes; the voice made earlier in the batch stays.
        const std::string recording = prepared.where;
        prepared = Failure(kVoiceMadeFromOtherText, recording);
    }
    dev_t device = 0;
    ino_t inode = 0;
    const bool known = prepared.voice && prepared.voice->identity(&device, &inode);
    if (prepared.voice && !prepared.voice->commit()) {
        prepared.longerThanCard = false;
        return fail(prepared.voice->notRegularTarget() ? kNotRegularTarget : kCannotWrite, outPath);
    }
    const bool placed = prepared.voice != nullptr;
    prepared.voice.reset();
    if (placed && made && known) made->add(outPath, device, inode);
    // From here on it says whether a voice too long for a card was put in place.
    prepared.longerThanCard = placed && prepared.longerThanCard;
    int answer = 0;
    if (prepared.message) answer = fail(prepared.message, prepared.where);
    if (prepared.longerThanCard)
        prompt_.show(outPath, voice::kVoiceTooLongForCardText, platform::Buttons::Ok, platform::Icon::Warning);
    if (!prepared.notice.empty())
        prompt_.show(prepared.where, prepared.notice, platform::Buttons::Ok, platform::Icon::Warning);
    return answer;
}

PreparedVoice WavConverter::prepareWav(const std::string& path, voice::VoiceEncoding encoding,
                                       const platform::CancelToken* cancel) const {
    FileByteStream in;
    if (!in.open(path)) return Failure(OpenFailure(in.input()), path);
    uint32_t count = 0;
    if (const char* failure = ReadWavHeaders(in, count)) return Failure(failure, path);

    // The voice file stores its data length and sample count as signed 32-bit
    // numbers: a longer voice is refused before anything is written.
    if (count > uint32_t(INT32_MAX) || DataBytes(count, encoding) > uint64_t(INT32_MAX))
        return Failure(kTooLong, path);
    PreparedVoice prepared;
    prepared.where = path;
    prepared.voice = OpenVoiceFile(path, prepared);
    if (!prepared.voice) return prepared;

    // The header announces the count the data chunk promised, before a single
    // sample is read.
    const auto header =
        voice::VoiceFileHeader::ForSamples(static_cast<int32_t>(count), encoding).toBytes();
    prepared.voice->write(header.data(), header.size());
    WavSamples samples(in);
    BlockEncoder encoder(encoding, NoiseGateThreshold, NoiseGateDelay, Quality);
    const Converted converted = ConvertSamples(samples, *prepared.voice, count, encoder, cancel);
    if (converted == Converted::Cancelled) {
        prepared = {};
        prepared.cancelled = true;
        return prepared;
    }
    if (!Settle(prepared, VoiceFilePathFor(path))) return prepared;
    // What was converted of a recording that ends early is kept, as a voice.
    if (converted == Converted::CutShort) prepared.message = kUnexpectedEnd;
    prepared.longerThanCard = count > CardSampleLimit;
    return prepared;
}

PreparedVoice WavConverter::prepareAnyRecording(const std::string& path, voice::VoiceEncoding encoding,
                                                const platform::CancelToken* cancel) const {
    platform::InputFile input = platform::InputFile::Open(path);
    if (!input) return Failure(OpenFailure(input), path);
    FileRecordingBytes bytes(std::move(input));
    RecordingSettings settings;
    settings.normalize = AnyInput.normalize;
    settings.loudness = AnyInput.loudness;
    settings.truePeakCeiling =
        kTruePeakCeiling - (encoding == voice::VoiceEncoding::Adpcm4 ? kAdpcmPeakMargin : 0.0);
    settings.trim = AnyInput.trim;
    settings.trimThreshold = NoiseGateThreshold;
    settings.maxSamples = MaxVoiceSamples(encoding);
    RecordingStatus failure{};
    // A recording no decoder takes, or (with normalize, which reads it
    // through first) one that breaks or is too long, leaves nothing behind.
    const auto reader = RecordingReader::Open(bytes, settings, failure);
    if (!reader) return Failure(failure == RecordingStatus::TooLong ? kTooLong : kBadFormat, path);

    PreparedVoice prepared;
    prepared.where = path;
    prepared.voice = OpenVoiceFile(path, prepared);
    if (!prepared.voice) return prepared;
    OutputFile& out = *prepared.voice;

    // The length is known only at the end: the header is written again then.
    const auto placeholder = voice::VoiceFileHeader::ForSamples(0, encoding).toBytes();
    out.write(placeholder.data(), placeholder.size());
    BlockEncoder encoder(encoding, NoiseGateThreshold, NoiseGateDelay, Quality);
    uint64_t written = 0;
    // With trim, the byte that holds the last loud sample's code: cutting
    // the quiet end after an odd count leaves it with a zero low nibble.
    uint8_t lastLoudByte = 0;
    for (;;) {
        if (cancel && cancel->cancelled()) {
            prepared = {};
            prepared.cancelled = true;
            return prepared;
        }
        const std::size_t n = reader->read(encoder.samples(), kBlockSamples);
        out.write(encoder.encoded(), encoder.encode(n, true));
        const uint64_t loudEnd = reader->samplesThroughLastLoud();
        if (settings.trim && loudEnd > written && loudEnd <= written + n)
            lastLoudByte = encoder.encoded()[(loudEnd - 1 - written) / 2];
        written += n;
        if (n < kBlockSamples || out.failed()) break;
    }
    switch (reader->status()) {
        case RecordingStatus::Read:
        case RecordingStatus::CutShort: break;
        case RecordingStatus::BadFormat: return Failure(kBadFormat, path);
        case RecordingStatus::TooLong: return Failure(kTooLong, path);
    }

    const uint64_t count = settings.trim ? reader->samplesThroughLastLoud() : written;
    if (count < written) {
        out.truncate(voice::kVoiceHeaderSize + DataBytes(count, encoding));
        if (encoding == voice::VoiceEncoding::Adpcm4 && count % 2 == 1) {
            const uint8_t last = lastLoudByte & 0xF0;
            out.rewrite(voice::kVoiceHeaderSize + (count - 1) / 2, &last, 1);
        }
    }
    const auto header = voice::VoiceFileHeader::ForSamples(int32_t(count), encoding).toBytes();
    out.rewrite(0, header.data(), header.size());
    if (!Settle(prepared, VoiceFilePathFor(path))) return prepared;
    // A recording that ends before its length says: the voice holds what
    // there was, and its header says so.
    if (reader->status() == RecordingStatus::CutShort) prepared.message = kUnexpectedEnd;
    prepared.longerThanCard = count > CardSampleLimit;
    // Shortfalls under a tenth of a decibel are no news.
    if (settings.loudness && reader->loudnessShortBy() >= 0.05)
        prepared.notice = LoudnessShortMessage(reader->loudnessShortBy());
    return prepared;
}

WavBytesVoice ConvertWavBytes(std::span<const uint8_t> wav, voice::VoiceEncoding encoding,
                              int32_t noiseGateThreshold, int32_t noiseGateDelay,
                              EncoderQuality quality) {
    class MemorySink : public ByteSink {
    public:
        explicit MemorySink(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
        void write(const void* from, std::size_t size) override {
            const auto* b = static_cast<const uint8_t*>(from);
            bytes_.insert(bytes_.end(), b, b + size);
        }
        bool failed() const override { return false; }

    private:
        std::vector<uint8_t>& bytes_;
    };

    WavBytesVoice result;
    MemoryByteStream in(wav.data(), wav.size());
    uint32_t count = 0;
    result.message = ReadWavHeaders(in, count);
    if (result.message) return result;
    if (count > uint32_t(INT32_MAX) || DataBytes(count, encoding) > uint64_t(INT32_MAX)) {
        result.message = kTooLong;
        return result;
    }
    const auto header = voice::VoiceFileHeader::ForSamples(int32_t(count), encoding).toBytes();
    result.voice.assign(header.begin(), header.end());
    MemorySink sink(result.voice);
    WavSamples samples(in);
    BlockEncoder encoder(encoding, noiseGateThreshold, noiseGateDelay, quality);
    if (ConvertSamples(samples, sink, count, encoder, nullptr) == Converted::CutShort)
        result.message = kUnexpectedEnd;
    return result;
}

}  // namespace converter
