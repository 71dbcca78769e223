/*
 * Exercises the header check and the bounded data readers of voice_reader against files built in a
 * fresh temporary folder: well-formed voices, lying lengths, foreign or cut headers, and things
 * that are not regular files. The voice helper writes a real header through WriteVoiceFile with
 * arbitrary lengths, so a header can promise more or less data than actually follows it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "voice/voice_reader.h"

namespace voice {
namespace {

class VoiceReaderTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("voice_reader_test_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing the folder first means a leftover one with the same process id and test name
        // cannot bring stale files into the test.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void bytes(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    // durationMs and encoding are fixed so that tests can check a parsed header carries them back.
    // The data may be shorter or longer than dataLength says.
    std::string voice(const std::string& name, int32_t dataLength, int32_t sampleCount,
                      std::vector<uint8_t> data = {}) const {
        VoiceFileHeader h;
        h.dataLength = dataLength;
        h.sampleCount = sampleCount;
        h.durationMs = 77;
        h.encoding = 2;
        EXPECT_TRUE(WriteVoiceFile(path(name), h, data));
        return path(name);
    }

    std::filesystem::path dir_;
};

TEST_F(VoiceReaderTest, JudgesEveryKindOfFile) {
    voice("good.trv", 4, 2, {1, 2, 3, 4});
    voice("negative_length.trv", -1, 2);
    voice("negative_samples.trv", 4, -2, {1, 2, 3, 4});
    bytes("riff.trv", "RIFF" + std::string(600, '\0'));
    bytes("cut.trv", "TRVL" + std::string(100, '\0'));
    bytes("empty.trv", "");
    std::filesystem::create_directories(path("folder.trv"));
    // The named pipe exists but holds no header, and the cases below expect it to be judged a bad
    // format.
    ASSERT_EQ(::mkfifo(path("pipe.trv").c_str(), 0600), 0);
    struct Case {
        const char* name;
        VoiceProblem problem;
        const char* text;  // with the name "x"
    };
    // A folder counts as not found, just like a missing file. Anything that exists but lacks a
    // full header with the right magic is a bad format, and a negative sample count reports the
    // same problem as a negative data length.
    const Case cases[] = {
        {"good.trv", VoiceProblem::None, ""},
        {"missing.trv", VoiceProblem::NotFound, "Файл x не найден"},
        {"folder.trv", VoiceProblem::NotFound, "Файл x не найден"},
        {"riff.trv", VoiceProblem::BadFormat, "Файл x - неверный формат"},
        {"cut.trv", VoiceProblem::BadFormat, "Файл x - неверный формат"},
        {"empty.trv", VoiceProblem::BadFormat, "Файл x - неверный формат"},
        {"pipe.trv", VoiceProblem::BadFormat, "Файл x - неверный формат"},
        {"negative_length.trv", VoiceProblem::NegativeLength,
         "Файл x - неверный формат: отрицательная длина данных"},
        {"negative_samples.trv", VoiceProblem::NegativeLength,
         "Файл x - неверный формат: отрицательная длина данных"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VoiceHeaderRead read = ReadVoiceHeader(path(c.name));
        EXPECT_EQ(read.problem, c.problem);
        // Each problem's message is checked with the name x put in its place.
        EXPECT_EQ(VoiceProblemText(read.problem, "x"), c.text);
    }
    EXPECT_EQ(VoiceProblemText(VoiceProblem::Unreadable, "x"), "Ошибка чтения файла x");
    // A header that is there but lies about its lengths is still parsed, so
    // that the table can show it.
    EXPECT_EQ(ReadVoiceHeader(path("negative_length.trv")).header.dataLength, -1);
    EXPECT_EQ(ReadVoiceHeader(path("good.trv")).header.durationMs, 77);
}

TEST_F(VoiceReaderTest, DataIsReadNoFurtherThanTheHeaderSays) {
    // Two bytes more than announced follow the data: they are no voice.
    voice("long.trv", 3, 1, {1, 2, 3, 9, 9});
    VoiceFileReader reader(path("long.trv"));
    ASSERT_EQ(reader.problem(), VoiceProblem::None);
    std::vector<uint8_t> out(10, 0);
    // Asking for 2 of the 3 announced bytes gives 2 and leaves 1. A larger buffer then gets only
    // that 1, never the two trailing 9s.
    EXPECT_EQ(reader.readData(std::span(out.data(), 2)), 2u);
    EXPECT_EQ(reader.dataLeft(), 1u);
    EXPECT_EQ(reader.readData(out), 1u);
    EXPECT_EQ(out[0], 3);
    // Once the data is used up a read returns 0, and this does not count as a failure.
    EXPECT_EQ(reader.readData(out), 0u);
    EXPECT_FALSE(reader.readFailed());
}

TEST_F(VoiceReaderTest, WholeVoiceIsBounded) {
    voice("v.trv", 6, 3, {1, 2, 3, 4, 5, 6});
    struct Case {
        std::size_t bound;
        std::vector<uint8_t> data;
    };
    // The bound caps how many data bytes are kept: a bound above the data length keeps all six, 4
    // keeps the first four, and 0 keeps none. None of these is a problem.
    const Case cases[] = {{100, {1, 2, 3, 4, 5, 6}}, {4, {1, 2, 3, 4}}, {0, {}}};
    for (const Case& c : cases) {
        const VoiceRead read = ReadWholeVoice(path("v.trv"), c.bound);
        EXPECT_EQ(read.problem, VoiceProblem::None);
        EXPECT_EQ(read.data, c.data) << c.bound;
    }
    // A file that ends before its announced data keeps what it holds.
    voice("short.trv", 1000, 500, {7, 8});
    const VoiceRead shortRead = ReadWholeVoice(path("short.trv"));
    EXPECT_EQ(shortRead.problem, VoiceProblem::None);
    EXPECT_EQ(shortRead.data, (std::vector<uint8_t>{7, 8}));
    // A missing file reports NotFound and carries no data.
    EXPECT_EQ(ReadWholeVoice(path("none.trv")).problem, VoiceProblem::NotFound);
    EXPECT_TRUE(ReadWholeVoice(path("none.trv")).data.empty());
}

}  // namespace
}  // namespace voice
