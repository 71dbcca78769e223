// What the sound output reads of a WAV image before it plays it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sound/wav_image.h"

namespace platform {
namespace {

// Appends x little-endian, low byte first, as RIFF stores its numbers: 0x12345678 gives 78 56 34
// 12.
void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
// Copies exactly four characters, without a terminator.
void tag(std::vector<uint8_t>& v, const char* t) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(t[i]));
}

// Builds a small PCM WAV image whose fields a case can change before bytes() lays them out. The
// defaults are 16-bit mono at 22050 Hz with six data bytes.
struct Wav {
    uint16_t formatTag = 1, channels = 1, bits = 16;
    uint32_t rate = 22050;
    std::string extraChunk;  // a chunk before "data", odd length allowed
    // dataSize is what the data header claims, and dataPresent the bytes actually written; they
    // differ to model a file cut short.
    uint32_t dataSize = 6;
    std::size_t dataPresent = 6;

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> v;
        tag(v, "RIFF");
        put32(v, 0);  // not relied on
        tag(v, "WAVE");
        tag(v, "fmt ");
        put32(v, 16);
        put16(v, formatTag);
        put16(v, channels);
        put32(v, rate);
        // Byte rate and block align follow from the other fields: 22050 × 1 × 16 / 8 = 44100 bytes
        // a second.
        put32(v, rate * channels * bits / 8);
        put16(v, uint16_t(channels * bits / 8));
        put16(v, bits);
        if (!extraChunk.empty()) {
            tag(v, "LIST");
            put32(v, uint32_t(extraChunk.size()));
            v.insert(v.end(), extraChunk.begin(), extraChunk.end());
            // A chunk of odd length is followed by a pad byte, so the next chunk starts on an even
            // offset.
            if (extraChunk.size() % 2) v.push_back(0);
        }
        tag(v, "data");
        put32(v, dataSize);
        // Data bytes run 1, 2, 3 and so on, so a first sample of 1 shows the parser began at the
        // start of the data.
        for (std::size_t i = 0; i < dataPresent; ++i) v.push_back(uint8_t(i + 1));
        return v;
    }
};

TEST(ParsePcmWav, FormatAndSamples) {
    struct Case {
        const char* what;
        void (*change)(Wav&);
        bool ok;
        std::size_t samples;
    };
    const Case cases[] = {
        {"loader's image", [](Wav&) {}, true, 6},
        {"chunk of odd length before the data", [](Wav& w) { w.extraChunk = "abc"; }, true, 6},
        {"data cut short: what is there, whole frames", [](Wav& w) { w.dataSize = 100, w.dataPresent = 5; }, true, 4},
        {"stereo frames", [](Wav& w) { w.channels = 2; }, true, 4},
        {"compressed", [](Wav& w) { w.formatTag = 17; }, false, 0},
        {"no channels", [](Wav& w) { w.channels = 0; }, false, 0},
        {"12-bit", [](Wav& w) { w.bits = 12; }, false, 0},
        {"no rate", [](Wav& w) { w.rate = 0; }, false, 0},
    };
    for (const auto& c : cases) {
        Wav wav;
        c.change(wav);
        // The parsed samples point into the image: it must outlive them.
        const auto image = wav.bytes();
        const auto parsed = ParsePcmWav(image);
        ASSERT_EQ(parsed.has_value(), c.ok) << c.what;
        if (!parsed) continue;
        // samples holds the data bytes trimmed to whole frames. Five bytes of 2-byte mono frames
        // leave 4, and six bytes of 4-byte stereo frames also leave 4.
        EXPECT_EQ(parsed->samples.size(), c.samples) << c.what;
        EXPECT_EQ(parsed->samples.empty() ? 0 : parsed->samples[0], 1) << c.what;
        EXPECT_EQ(parsed->sampleRate, int(wav.rate)) << c.what;
        EXPECT_EQ(parsed->channels, wav.channels) << c.what;
    }
}

TEST(ParsePcmWav, RefusesWhatIsNoWav) {
    const auto good = Wav{}.bytes();
    std::vector<std::vector<uint8_t>> bad;
    bad.emplace_back();
    bad.emplace_back(good.begin(), good.begin() + 4);
    // The first three images are empty, the tag alone, and a header cut inside the fmt chunk,
    // which ends at byte 36.
    bad.emplace_back(good.begin(), good.begin() + 30);
    auto noRiff = good;
    std::memcpy(noRiff.data(), "RIFX", 4);
    bad.push_back(noRiff);
    auto dataFirst = Wav{}.bytes();
    // Offset 12 holds the fmt tag; overwriting it puts a data chunk before any format.
    std::memcpy(dataFirst.data() + 12, "data", 4);  // samples before any format
    bad.push_back(dataFirst);
    auto hugeChunk = good;
    // Bytes 16 to 19 are the fmt chunk's size; setting them all to 0xFF claims a chunk far longer
    // than the image.
    hugeChunk[16] = 0xFF, hugeChunk[17] = 0xFF, hugeChunk[18] = 0xFF, hugeChunk[19] = 0xFF;
    bad.push_back(hugeChunk);
    for (const auto& image : bad) EXPECT_FALSE(ParsePcmWav(image).has_value()) << image.size();
}

}  // namespace
}  // namespace platform
