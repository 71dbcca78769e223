/*
 * Bytes appends ids and little-endian fields in order. WavHead and SimpleWav build the fixed
 * RIFF/WAVE header and format chunk from it, and a test can change any one field. ConverterTest
 * gives every test its own folder under the temp directory, named from the process id, suite and
 * test, and removes it at both ends. Its converter sends all messages to the scripted prompt.
 */
#pragma once
// Builds WAV files byte by byte in a private temp folder, converts them and
// reads back what the converter wrote.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "converter/core/wav_converter.h"
#include "platform/testing/scripted_message_box.h"
#include "voice/voice_file.h"

namespace converter::test {

class Bytes {
public:
    Bytes() { b_.reserve(256); }
    // Copies exactly four characters with no terminator, so the literal must have at least four.
    Bytes& id(const char* four) {
        for (int i = 0; i < 4; ++i) b_.push_back(uint8_t(four[i]));
        return *this;
    }
    Bytes& u16(uint16_t v) {
        b_.push_back(uint8_t(v));
        b_.push_back(uint8_t(v >> 8));
        return *this;
    }
    // Lowest byte first, which is the order the converter's le32 reads back.
    Bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b_.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& fill(std::size_t n, uint8_t v = 0) {
        b_.insert(b_.end(), n, v);
        return *this;
    }
    Bytes& samples(const std::vector<int16_t>& s) {
        // Each sample is stored as its two's-complement bit pattern, low byte first.
        for (int16_t x : s) u16(uint16_t(x));
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& v) {
        b_.insert(b_.end(), v.begin(), v.end());
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return b_; }

private:
    std::vector<uint8_t> b_;
};

struct FormatFields {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint32_t size = 16;  // declared size; bytes beyond 16 are added as zeros
};

// "RIFF" size "WAVE" and a format chunk, padded when its size is odd.
inline Bytes WavHead(const FormatFields& f = {}) {
    Bytes b;
    b.id("RIFF").u32(0).id("WAVE").id("fmt ").u32(f.size);
    // Byte rate (rate × 2) and block align (2) are fixed for mono 16-bit, so a case varies only
    // the fields the reader checks.
    b.u16(f.tag).u16(f.channels).u32(f.rate).u32(f.rate * 2).u16(2).u16(f.bits);
    // Sizes of 1024 or more add nothing, so the declared size can run past the file. An odd size
    // gets one pad byte as well, so 17 adds 1 + 1 zero bytes.
    if (f.size > 16 && f.size < 1024) b.fill(f.size - 16 + (f.size & 1));
    return b;
}

// A plain WAV file holding the samples.
inline std::vector<uint8_t> SimpleWav(const std::vector<int16_t>& samples) {
    return WavHead().id("data").u32(uint32_t(samples.size() * 2)).samples(samples).bytes();
}

class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Naming by process and test keeps concurrent runs apart. The removal just after clears
        // leftovers from a run that stopped early.
        dir_ = std::filesystem::temp_directory_path() /
               ("conv_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" +
                info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // path("") is the folder itself followed by a separator.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Truncates any file of that name and returns its full path.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string p = path(name);
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }

    static std::vector<uint8_t> readAll(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }

    // Converts a file made of bytes; the voice file, if one was left.
    std::optional<voice::VoiceFile> convert(const std::vector<uint8_t>& wav,
                                            voice::VoiceEncoding encoding, int expectResult = 0) {
        // Always uses rec.wav and then reads rec.TRV, whatever produced it. Tests that need the
        // output absent check for it separately.
        const std::string in = write("rec.wav", wav);
        EXPECT_EQ(converter.ConvertWavFile(in, encoding), expectResult);
        return voice::ReadVoiceFile(path("rec.TRV"));
    }

    platform::testing::ScriptedMessageBox prompt;
    // Declared after prompt, so the box exists before the converter is built with a reference to
    // it.
    WavConverter converter{prompt};
    std::filesystem::path dir_;
};

}  // namespace converter::test
