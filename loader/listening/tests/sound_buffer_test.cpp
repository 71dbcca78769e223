// The WAV image listening hands to the sound output, byte for byte, and the
// voice files it refuses to make one of.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "loader/listening/sound_buffer.h"
#include "voice/adpcm.h"
#include "voice/voice_file.h"

namespace loader {
namespace {

// The header of the image for 0 samples, written out field by field.
const std::vector<uint8_t> kEmptyImage = {
    'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E',                  //
    'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,                          // PCM, mono
    0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0,                      // 22050 Hz, 44100 B/s, 2, 16 bit
    'd', 'a', 't', 'a', 0, 0, 0, 0,                                       //
};

uint32_t le32(const SoundImage& image, std::size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(image.at(at + i)) << (8 * i);
    return v;
}

std::vector<int16_t> samplesOf(const SoundImage& image) {
    std::vector<int16_t> out((image.size() - kWavHeaderSize) / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(image[kWavHeaderSize + 2 * i] | image[kWavHeaderSize + 2 * i + 1] << 8);
    return out;
}

voice::VoiceFileHeader header(int32_t sampleCount, uint8_t encoding) {
    voice::VoiceFileHeader h;
    h.sampleCount = sampleCount;
    h.encoding = encoding;
    h.dataLength = 12345;  // not looked at
    return h;
}

// Checks the header against the empty image's with the sizes of n samples.
void expectHeaderFor(const SoundImage& image, uint32_t n) {
    ASSERT_EQ(image.size(), kWavHeaderSize + 2 * n);
    EXPECT_EQ(le32(image, 4), 2 * n + 36);
    EXPECT_EQ(le32(image, 40), 2 * n);
    for (std::size_t i = 0; i < kWavHeaderSize; ++i) {
        if ((i >= 4 && i < 8) || i >= 40) continue;
        EXPECT_EQ(image[i], kEmptyImage[i]) << "header byte " << i;
    }
}

TEST(SoundBuffer, EmptyVoiceIsTheBareHeader) {
    for (uint8_t encoding : {0, 1, 2, 7}) {
        EXPECT_EQ(MakeSoundBuffer(header(0, encoding), {}), kEmptyImage) << int(encoding);
    }
}

TEST(SoundBuffer, SamplesPerEncoding) {
    // Pcm16 data whose samples are all different, to see nothing is moved.
    std::vector<uint8_t> pcm16(200);
    for (std::size_t i = 0; i < pcm16.size(); ++i) pcm16[i] = uint8_t(i * 7 + 3);
    std::vector<int16_t> pcm16Samples(100);
    std::memcpy(pcm16Samples.data(), pcm16.data(), pcm16.size());

    // Adpcm4 with N = 5: high, low, high, low, high nibble of three bytes,
    // through one codec state from (0, 0).
    const std::vector<uint8_t> adpcm = {0x7F, 0x3A, 0xC5};
    std::vector<int16_t> adpcmSamples;
    voice::AdpcmState state;
    for (uint8_t code : {0x7, 0xF, 0x3, 0xA, 0xC}) adpcmSamples.push_back(voice::AdpcmDecodeSample(code, state));

    struct Case {
        const char* what;
        int32_t n;
        uint8_t encoding;
        std::vector<uint8_t> data;
        std::vector<int16_t> samples;
    };
    const Case cases[] = {
        {"pcm16 as stored", 100, 2, pcm16, pcm16Samples},
        {"pcm8 high byte", 4, 1, {0x7F, 0x80, 0xFF, 0x01}, {32512, -32768, -256, 256}},
        {"adpcm4 nibbles", 5, 0, adpcm, adpcmSamples},
        {"adpcm4 odd count ignores last low nibble", 1, 0, {0x7F}, {adpcmSamples[0]}},
        {"pcm16 cut short: silence after the data", 4, 2, {0x01, 0x02, 0x03}, {0x0201, 0, 0, 0}},
        {"pcm8 cut short", 3, 1, {0x10}, {0x1000, 0, 0}},
        {"adpcm4 cut short", 5, 0, {0x7F}, {adpcmSamples[0], adpcmSamples[1], 0, 0, 0}},
        {"unknown encoding: silence of its length", 3, 3, {1, 2, 3, 4, 5, 6}, {0, 0, 0}},
        {"encoding 255", 2, 255, {1, 2, 3, 4}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SoundImage image = MakeSoundBuffer(header(c.n, c.encoding), c.data);
        expectHeaderFor(image, uint32_t(c.n));
        EXPECT_EQ(samplesOf(image), c.samples);
    }
    // The one case the Part spells out in bytes.
    const SoundImage image = MakeSoundBuffer(header(100, 2), pcm16);
    EXPECT_EQ(image.size(), 244u);
    EXPECT_EQ(le32(image, 4), 236u);
    EXPECT_EQ(le32(image, 40), 200u);
    EXPECT_TRUE(std::equal(pcm16.begin(), pcm16.end(), image.begin() + 44));
}

TEST(SoundBuffer, SampleCountMustFitTheFileOrItsDataLength) {
    struct Case {
        int32_t n;
        uint64_t fileSize;
        int32_t dataLength;
        bool fits;
    };
    const Case cases[] = {
        {0, 512, 0, true},          {0, 100, 0, true},           {-1, 100000, 0, false},
        {INT32_MIN, 512, 0, false}, {10, 517, 0, true},          {11, 517, 0, false},  // five bytes hold ten codes
        {1, 512, 0, false},         {INT32_MAX, 1ull << 40, 0, false},                 // beyond a WAV's size field
        {2147483629, 1ull << 31, 0, true},
        // Cut short of what its header announces: plays what it has.
        {1000, 612, 2000, true},    {1000, 512, 500, true},      {1001, 512, 500, false},
        {10, 517, -4, true},        {11, 517, -4, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoiceFits(c.n, c.fileSize, c.dataLength), c.fits) << c.n << " in " << c.fileSize << "/" << c.dataLength;
}

class ListeningVoiceFile : public ::testing::Test {
protected:
    ListeningVoiceFile() {
        dir = std::filesystem::temp_directory_path() /
              ("sound_buffer_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    ~ListeningVoiceFile() override { std::filesystem::remove_all(dir); }

    std::string file(const std::string& name, const voice::VoiceFileHeader& h, const std::vector<uint8_t>& data) {
        const auto path = (dir / name).string();
        EXPECT_TRUE(voice::WriteVoiceFile(path, h, data));
        return path;
    }
    std::filesystem::path dir;
};

TEST_F(ListeningVoiceFile, ReadsTheSamplesTheHeaderCounts) {
    // dataLength is not looked at: the sample count decides.
    auto h = header(3, 2);
    h.dataLength = 2;
    const auto image = ReadListeningVoice(file("v.trv", h, {1, 0, 2, 0, 3, 0, 9, 9}));
    ASSERT_EQ(image.status, ListeningVoice::Status::Ok);
    EXPECT_EQ(samplesOf(*image.image), (std::vector<int16_t>{1, 2, 3}));
}

TEST_F(ListeningVoiceFile, FileShorterThanItsHeaderSaysEndsInSilence) {
    const auto image = ReadListeningVoice(file("short.trv", header(4, 2), {0x10, 0x00, 0x20}));
    ASSERT_EQ(image.status, ListeningVoice::Status::Ok);
    EXPECT_EQ(samplesOf(*image.image), (std::vector<int16_t>{0x10, 0, 0, 0}));
    // Far shorter than its dataLength, as a copy cut off halfway leaves it:
    // the table takes it, and so does listening.
    auto h = voice::VoiceFileHeader::ForSamples(1000, voice::VoiceEncoding::Pcm16);
    const auto cut = ReadListeningVoice(file("cut.trv", h, {0x10, 0x00, 0x20, 0x00}));
    ASSERT_EQ(cut.status, ListeningVoice::Status::Ok);
    const auto samples = samplesOf(*cut.image);
    ASSERT_EQ(samples.size(), 1000u);
    EXPECT_EQ(samples[1], 0x20);
    EXPECT_EQ(std::count(samples.begin() + 2, samples.end(), 0), 998);
}

TEST_F(ListeningVoiceFile, RefusesWhatIsNoPlayableVoice) {
    const auto fifo = (dir / "fifo.trv").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string path;
        ListeningVoice::Status status;
    };
    const Case cases[] = {
        {"missing", (dir / "gone.trv").string(), ListeningVoice::Status::CannotOpen},
        {"folder", dir.string(), ListeningVoice::Status::CannotOpen},
        {"fifo, without waiting for a writer", fifo, ListeningVoice::Status::CannotOpen},
        {"negative count", file("neg.trv", header(-5, 0), {1, 2}), ListeningVoice::Status::Damaged},
        {"count beyond any encoding", file("big.trv", header(2000000000, 0), {1, 2}),
         ListeningVoice::Status::Damaged},
    };
    for (const auto& c : cases) {
        const auto result = ReadListeningVoice(c.path);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.image, nullptr) << c.what;
    }
}

}  // namespace
}  // namespace loader
