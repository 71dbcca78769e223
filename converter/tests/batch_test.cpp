#include <gtest/gtest.h>

#include <filesystem>

#include "converter/core/batch.h"
#include "converter/tests/wav_fixture.h"

namespace converter::test {
namespace {

using platform::IDABORT;
using platform::IDIGNORE;
using platform::IDRETRY;

std::string Numbered(int i, const char* extension) {
    std::string name = "f";
    name += std::to_string(i);
    name += extension;
    return name;
}

class BatchTest : public ConverterTest {
protected:
    // Five files; the third is not a WAV file.
    std::vector<std::string> fiveFiles() {
        std::vector<std::string> files;
        for (int i = 1; i <= 5; ++i) {
            const std::string name = Numbered(i, ".wav");
            files.push_back(i == 3 ? write(name, {'n', 'o', 'p', 'e'}) : write(name, SimpleWav({0, 1, 2})));
        }
        return files;
    }
    bool converted(int i) const { return std::filesystem::exists(path(Numbered(i, ".TRV"))); }
};

TEST_F(BatchTest, AnswerToAFailureDecidesWhetherTheBatchGoesOn) {
    const struct {
        int answer;
        int converted;
        bool aborted;
        bool restConverted;
        const char* summary;
    } cases[] = {
        {IDABORT, 2, true, false, "Конвертировано 2 файлов из 5"},
        {IDRETRY, 4, false, true, "Конвертировано 4 файлов из 5"},
        {IDIGNORE, 4, false, true, "Конвертировано 4 файлов из 5"},
        // Anything else (a closed box) stops like Abort.
        {platform::IDCANCEL, 2, true, false, "Конвертировано 2 файлов из 5"},
    };
    // One after the other, and on workers: the same prompts, results and
    // files, and after Abort nothing later in place, no temporary left.
    for (const int jobs : {1, 4}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "answer " << c.answer << ", jobs " << jobs);
            for (int i = 1; i <= 5; ++i) std::filesystem::remove(path(Numbered(i, ".TRV")));
            prompt.shown.clear();
            prompt.answers = {c.answer};
            struct : BatchProgress {
                std::vector<std::string> announced;
                std::vector<int> done;
                void reportingFile(int number, int count, const std::string& name) override {
                    announced.push_back(BatchStatusLine(number, count, name));
                }
                void filesDone(int n, int) override { done.push_back(n); }
            } progress;
            BatchOptions options;
            options.jobs = jobs;
            options.progress = &progress;
            const auto result = RunConversionBatch(converter, fiveFiles(), voice::VoiceEncoding::Adpcm4, options);
            EXPECT_EQ(result.converted, c.converted);
            EXPECT_EQ(result.selected, 5);
            EXPECT_EQ(result.aborted, c.aborted);
            EXPECT_EQ(BatchSummary(result), c.summary);
            EXPECT_EQ(prompt.shown.size(), 1u);  // Retry does not try the file again
            EXPECT_TRUE(converted(1) && converted(2));
            EXPECT_EQ(converted(4), c.restConverted);
            EXPECT_EQ(converted(5), c.restConverted);
            const int reached = c.aborted ? 3 : 5;
            std::vector<std::string> expectLines;
            std::vector<int> expectDone;
            for (int i = 1; i <= reached; ++i) {
                expectLines.push_back("Файл " + std::to_string(i) + " из 5: f" + std::to_string(i) + ".wav");
                expectDone.push_back(i);
            }
            EXPECT_EQ(progress.announced, expectLines);
            EXPECT_EQ(progress.done, expectDone);
            for (const auto& entry : std::filesystem::directory_iterator(dir_))
                EXPECT_NE(entry.path().extension(), ".part") << entry.path();
        }
    }
}

TEST_F(BatchTest, CancelStopsLikeAbort) {
    // Cancelled while the third file is reported: it and everything after
    // stay as they were.
    for (const int jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        for (int i = 1; i <= 5; ++i) std::filesystem::remove(path(Numbered(i, ".TRV")));
        platform::CancelToken cancel;
        struct Canceller : BatchProgress {
            platform::CancelToken* token;
            void reportingFile(int number, int, const std::string&) override {
                if (number == 3) token->cancel();
            }
        } progress;
        progress.token = &cancel;
        std::vector<std::string> files;
        for (int i = 1; i <= 5; ++i) files.push_back(write(Numbered(i, ".wav"), SimpleWav({0, 1, 2})));
        BatchOptions options;
        options.jobs = jobs;
        options.cancel = &cancel;
        options.progress = &progress;
        const auto result = RunConversionBatch(converter, files, voice::VoiceEncoding::Pcm16, options);
        EXPECT_TRUE(result.aborted);
        EXPECT_EQ(BatchSummary(result), "Конвертировано 2 файлов из 5");
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(converted(i), i <= 2) << i;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }
}

// The box a later recording of the same voice file gets: the recording
// named, Abort/Retry/Ignore as for any failure; the first voice stays, and
// an earlier recording that made nothing leaves the name free.
TEST_F(BatchTest, LaterRecordingOfAVoiceMadeInTheBatchIsRefused) {
    const std::vector<std::string> files = {write("x.wav", SimpleWav({9, 1, 2})), write("x.WAV", SimpleWav({9, 7, 7})),
                                            write("y.wav", {'n', 'o'}), write("y.WAV", SimpleWav({9, 5}))};
    for (const int jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        prompt.shown.clear();
        prompt.fallback = IDIGNORE;
        BatchOptions options;
        options.jobs = jobs;
        const auto result = RunConversionBatch(converter, files, voice::VoiceEncoding::Pcm16, options);
        EXPECT_EQ(BatchSummary(result), "Конвертировано 2 файлов из 4");
        ASSERT_EQ(prompt.shown.size(), 2u);
        EXPECT_EQ(prompt.shown[0].caption, kVoiceMadeFromOtherText);
        EXPECT_EQ(prompt.shown[0].text, path("x.WAV"));
        EXPECT_EQ(prompt.shown[0].buttons, platform::Buttons::AbortRetryIgnore);
        EXPECT_EQ(prompt.shown[1].caption, "Не Wav-файл");
        const auto x = voice::ReadVoiceFile(path("x.TRV"));
        const auto y = voice::ReadVoiceFile(path("y.TRV"));
        ASSERT_TRUE(x && y);
        EXPECT_EQ(x->data, (std::vector<uint8_t>{1, 0, 2, 0}));
        EXPECT_EQ(y->data, (std::vector<uint8_t>{5, 0}));
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }
}

// A voice longer than a card record holds is kept, with a box of its own
// naming the voice file and a word in the summary; a voice of exactly the
// limit passes quietly. The limit is lowered here: 12 minutes of samples
// would tell nothing more.
TEST_F(BatchTest, VoiceLongerThanACardHoldsIsKeptWithAWarning) {
    converter.CardSampleLimit = 4;
    // The first sample of a recording is not part of the voice.
    const std::vector<std::string> files = {write("fits.wav", SimpleWav({9, 1, 2, 3, 4})),
                                            write("long.wav", SimpleWav({9, 1, 2, 3, 4, 5})),
                                            write("bad.wav", {'n', 'o'})};
    for (const int jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        prompt.shown.clear();
        prompt.fallback = IDIGNORE;
        BatchOptions options;
        options.jobs = jobs;
        const auto result = RunConversionBatch(converter, files, voice::VoiceEncoding::Adpcm4, options);
        EXPECT_EQ(BatchSummary(result), "Конвертировано 2 файлов из 3, длиннее, чем помещается на карту: 1");
        ASSERT_EQ(prompt.shown.size(), 2u);
        EXPECT_EQ(prompt.shown[0].caption, voice::kVoiceTooLongForCardText);
        EXPECT_EQ(prompt.shown[0].text, path("long.TRV"));
        EXPECT_EQ(prompt.shown[0].buttons, platform::Buttons::Ok);
        EXPECT_EQ(prompt.shown[0].icon, platform::Icon::Warning);
        EXPECT_EQ(prompt.shown[1].caption, "Не Wav-файл");
        const auto kept = voice::ReadVoiceFile(path("long.TRV"));
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->header.sampleCount, 5);
    }
}

TEST_F(BatchTest, EveryFileFailing) {
    prompt.fallback = IDIGNORE;
    const std::vector<std::string> files = {path("a.wav"), path("b.wav"), ""};
    const auto result = RunConversionBatch(converter, files, voice::VoiceEncoding::Pcm8);
    EXPECT_EQ(BatchSummary(result), "Конвертировано 0 файлов из 3");
    EXPECT_EQ(prompt.shown.size(), 3u);
    EXPECT_EQ(BatchSummary(RunConversionBatch(converter, {}, voice::VoiceEncoding::Pcm8)),
              "Конвертировано 0 файлов из 0");
}

}  // namespace
}  // namespace converter::test
