/*
 * Checks the voice file layer from the header arithmetic down to disk: the figures a header
 * derives from a sample count, the exact header bytes and their parse, the 8-bit PCM mapping, the
 * decoding of each stored encoding, and writing then reading whole files in a per-test temporary
 * folder. The on-disk tests rely on WriteVoiceFile and ReadVoiceFile agreeing on the header layout
 * that toBytes and fromBytes define.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "voice/voice_file.h"

namespace voice {
namespace {

TEST(VoiceFileFigures, DataLengthAndDuration) {
    struct Case {
        int32_t sampleCount;
        VoiceEncoding encoding;
        int32_t dataLength;
        int32_t durationMs;
    };
    // Durations are milliseconds at 22050 samples a second, rounded down, so 22049 samples give
    // 999, not 1000, and 22 give 0. ADPCM takes half a byte a sample rounded up, so 5 and 6
    // samples both need 3 bytes.
    const Case cases[] = {
        {0, VoiceEncoding::Adpcm4, 0, 0},
        {0, VoiceEncoding::Pcm8, 0, 0},
        {0, VoiceEncoding::Pcm16, 0, 0},
        {1, VoiceEncoding::Adpcm4, 1, 0},
        {5, VoiceEncoding::Adpcm4, 3, 0},
        {6, VoiceEncoding::Adpcm4, 3, 0},
        {22, VoiceEncoding::Pcm8, 22, 0},
        {441, VoiceEncoding::Pcm8, 441, 20},
        {22049, VoiceEncoding::Adpcm4, 11025, 999},
        {22050, VoiceEncoding::Adpcm4, 11025, 1000},
        {22050, VoiceEncoding::Pcm8, 22050, 1000},
        {22050, VoiceEncoding::Pcm16, 44100, 1000},
        // The two voices built into the loader.
        {323871, VoiceEncoding::Pcm16, 647742, 14688},
        {19962, VoiceEncoding::Pcm16, 39924, 905},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sampleCount << " samples, encoding " << int(c.encoding));
        EXPECT_EQ(DataLengthFor(c.sampleCount, c.encoding), c.dataLength);
        EXPECT_EQ(DurationMsFor(c.sampleCount), c.durationMs);
        // ForSamples must agree field by field with the two free functions it is built from, and
        // must store the encoding as its byte value.
        const auto h = VoiceFileHeader::ForSamples(c.sampleCount, c.encoding);
        EXPECT_EQ(h.dataLength, c.dataLength);
        EXPECT_EQ(h.sampleCount, c.sampleCount);
        EXPECT_EQ(h.durationMs, c.durationMs);
        EXPECT_EQ(h.encoding, uint8_t(c.encoding));
    }
}

TEST(VoiceFileHeaderBytes, LayoutIsLittleEndianWithZeroTail) {
    auto h = VoiceFileHeader::ForSamples(323871, VoiceEncoding::Pcm16);
    const auto b = h.toBytes();
    // The magic comes first, then data length, sample count and duration as little-endian 32-bit
    // words, then the encoding byte. Everything past byte 16 up to kVoiceHeaderSize must be zero.
    const uint8_t head[17] = {'T', 'R', 'V', 'L', 0x3E, 0xE2, 0x09, 0x00, 0x1F,
                              0xF1, 0x04, 0x00, 0x60, 0x39, 0x00, 0x00, 0x02};
    for (std::size_t i = 0; i < sizeof head; ++i) EXPECT_EQ(b[i], head[i]) << "byte " << i;
    for (std::size_t i = 17; i < kVoiceHeaderSize; ++i) ASSERT_EQ(b[i], 0) << "byte " << i;

    const auto back = VoiceFileHeader::fromBytes(b);
    EXPECT_TRUE(back.magicOk);
    EXPECT_EQ(back.dataLength, 647742);
    EXPECT_EQ(back.sampleCount, 323871);
    EXPECT_EQ(back.durationMs, 14688);
    EXPECT_EQ(back.encoding, 2);

    // A wrong magic only clears magicOk; fromBytes still returns the parsed fields.
    auto bad = b;
    bad[3] = 'X';
    EXPECT_FALSE(VoiceFileHeader::fromBytes(bad).magicOk);
}

// Each stored byte is the sample divided by 256 toward zero. So -255 gives 0 but -256 gives 0xFF,
// and small negative samples become silence rather than -1.
TEST(Pcm8, StoresTheHighByteTruncatedTowardZero) {
    const struct {
        int16_t sample;
        uint8_t stored;
    } cases[] = {{-1, 0x00},   {-255, 0x00}, {-256, 0xFF}, {-32768, 0x80},
                 {255, 0x00},  {256, 0x01},  {32767, 0x7F}, {0, 0x00}};
    for (const auto& c : cases)
        EXPECT_EQ(uint8_t(Pcm8FromSample(c.sample)), c.stored) << "sample " << c.sample;

    // Decoding multiplies the signed byte by 256, so 0x7F comes back as 32512, not 32767: the low
    // byte is lost for good.
    const std::vector<uint8_t> data = {0xFF, 0x80, 0x7F, 0x00, 0x01};
    EXPECT_EQ(DecodeVoiceData(data, 5, uint8_t(VoiceEncoding::Pcm8)),
              (std::vector<int16_t>{-256, -32768, 32512, 0, 256}));
}

TEST(DecodeVoiceData, EachEncoding) {
    // Pcm16: little-endian words.
    EXPECT_EQ(DecodeVoiceData(std::vector<uint8_t>{0x01, 0x80, 0xFF, 0x7F}, 2, 2),
              (std::vector<int16_t>{-32767, 32767}));
    // Adpcm4, odd count: high nibble first, the last byte's low nibble unused.
    // Codes 7, 7, 7, 7, 15 from (0, 0) give 11, 41, 104, 240 and then -53.
    EXPECT_EQ(DecodeVoiceData(std::vector<uint8_t>{0x77, 0x77, 0xF0}, 5, 0),
              (std::vector<int16_t>{11, 41, 104, 240, -53}));
    // Data shorter than the count announces: the rest is silence.
    EXPECT_EQ(DecodeVoiceData(std::vector<uint8_t>{0x77}, 4, 0),
              (std::vector<int16_t>{11, 41, 0, 0}));
    // An encoding the loader does not know plays as silence.
    EXPECT_EQ(DecodeVoiceData(std::vector<uint8_t>{1, 2, 3}, 3, 9), (std::vector<int16_t>(3, 0)));
    // A zero or negative count yields no samples, whatever the data.
    EXPECT_TRUE(DecodeVoiceData({}, 0, 0).empty());
    EXPECT_TRUE(DecodeVoiceData({}, -5, 0).empty());
}

class VoiceFileOnDisk : public testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id and the test name, so parallel runs and separate
        // tests never share files; TearDown removes the folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("voice_test_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

TEST_F(VoiceFileOnDisk, WriteThenReadRoundTrips) {
    const std::vector<uint8_t> data = {0x77, 0x77, 0xF0};
    const auto h = VoiceFileHeader::ForSamples(5, VoiceEncoding::Adpcm4);
    ASSERT_TRUE(WriteVoiceFile(path("a.trv"), h, data));
    // The 515 bytes are the fixed-size header followed by the three data bytes and nothing more.
    EXPECT_EQ(std::filesystem::file_size(path("a.trv")), 515u);

    const auto vf = ReadVoiceFile(path("a.trv"));
    ASSERT_TRUE(vf);
    EXPECT_EQ(vf->header.sampleCount, 5);
    EXPECT_EQ(vf->header.dataLength, 3);
    EXPECT_EQ(vf->data, data);
}

TEST_F(VoiceFileOnDisk, ReadRefusesWhatIsNotAVoiceFile) {
    // Three cases are refused: no file at all, a file shorter than a header, and a file of header
    // size or more whose magic is wrong.
    EXPECT_FALSE(ReadVoiceFile(path("missing.trv")));
    {
        std::ofstream f(path("short.trv"), std::ios::binary);
        f << "TRVL";
    }
    EXPECT_FALSE(ReadVoiceFile(path("short.trv")));
    {
        std::ofstream f(path("wrong.trv"), std::ios::binary);
        f << std::string(600, 'x');
    }
    EXPECT_FALSE(ReadVoiceFile(path("wrong.trv")));
}

TEST_F(VoiceFileOnDisk, ReadKeepsWhatATruncatedFileHolds) {
    // A header announcing far more than the file holds must not make the
    // reader allocate what it announces.
    auto h = VoiceFileHeader::ForSamples(0, VoiceEncoding::Pcm8);
    h.dataLength = 0x7FFFFFFF;
    h.sampleCount = 0x7FFFFFFF;
    ASSERT_TRUE(WriteVoiceFile(path("lie.trv"), h, std::vector<uint8_t>{1, 2, 3}));
    const auto vf = ReadVoiceFile(path("lie.trv"));
    ASSERT_TRUE(vf);
    // Only the three bytes actually present come back, with no padding up to the announced length.
    EXPECT_EQ(vf->data, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(WriteVoiceFileErrors, ReportsFullDisk) {
    // /dev/full accepts the open and fails every write, like a full disk.
    const auto h = VoiceFileHeader::ForSamples(1, VoiceEncoding::Pcm8);
    EXPECT_FALSE(WriteVoiceFile("/dev/full", h, std::vector<uint8_t>{1}));
    // A folder that does not exist makes the open itself fail, before any write.
    EXPECT_FALSE(WriteVoiceFile("/nonexistent-folder/x.trv", h, std::vector<uint8_t>{1}));
}

}  // namespace
}  // namespace voice
