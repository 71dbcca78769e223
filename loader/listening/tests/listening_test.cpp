// Listening behind the loader's hooks, with a sound output that records and
// reads the image on its own thread as a real one does.
#include <gtest/gtest.h>

#include <cstring>

#include "loader/listening/listening.h"
#include "loader/table/tests/loader_fixture.h"
#include "platform/testing/recording_sound_output.h"

namespace loader::testing {
namespace {

// Each test writes voices into the fixture's folder, adds them through the scripted open dialog,
// then drives Listening by selecting rows and clicking B_play, while the recording output keeps
// every image it was given and its play and stop events in order.
class ListeningTest : public LoaderTest {
protected:
    ListeningTest() {
        loader.start();
        // The recorder reads the image on its own thread while it plays, so changedWhilePlaying
        // can catch an image changed under a playing output.
        sound.readWhilePlaying = true;
    }

    // A Pcm16 voice whose samples all carry its seed, so images tell apart.
    std::string voice(const std::string& name, int16_t seed, int32_t n = 300) {
        std::vector<uint8_t> data(2 * std::size_t(n));
        // Sample i is seed * 1000 + i cut to 16 bits, little-endian: seed 2, i 5 gives 2005 =
        // 0x07D5, stored as 0xD5 then 0x07.
        for (int32_t i = 0; i < n; ++i) {
            const auto s = uint16_t(seed * 1000 + i);
            data[2 * i] = uint8_t(s);
            data[2 * i + 1] = uint8_t(s >> 8);
        }
        const auto path = (dir / name).string();
        EXPECT_TRUE(voice::WriteVoiceFile(path, voice::VoiceFileHeader::ForSamples(n, voice::VoiceEncoding::Pcm16),
                                          data));
        return path;
    }
    void add(const std::vector<std::string>& paths) {
        dialogs.openAnswers.push_back(paths);
        loader.addVoicesFromDialog();
    }
    // Reads the file afresh and dereferences the image, so it expects an Ok voice; the played
    // bytes must equal this WAV image exactly.
    SoundImage imageOf(const std::string& path) { return *ReadListeningVoice(path).image; }

    platform::testing::RecordingSoundOutput sound;
    Listening listening{loader, sound, messages};
};

TEST_F(ListeningTest, HooksPlayStopAndFollowTheSelection) {
    const auto a = voice("a.trv", 1), b = voice("b.trv", 2);
    add({a, b});
    int changes = 0;
    listening.onChange = [&] { ++changes; };
    loader.selectRow(1);
    EXPECT_TRUE(sound.played.empty());  // off: selecting plays nothing

    listening.B_playClick();
    EXPECT_TRUE(loader.hooks.Listening());
    EXPECT_EQ(listening.B_playImageIndex(), kStopImage);
    ASSERT_EQ(sound.played.size(), 1u);
    EXPECT_EQ(sound.played[0], imageOf(a));

    // Switching rows while on stops the old voice before playing the new one, hence the play,
    // stop, play events.
    loader.selectRow(2);
    ASSERT_EQ(sound.played.size(), 2u);
    EXPECT_EQ(sound.played[1], imageOf(b));
    EXPECT_EQ(sound.events, (std::vector<std::string>{"play", "stop", "play"}));

    listening.B_playClick();
    EXPECT_FALSE(listening.On());
    EXPECT_EQ(listening.B_playImageIndex(), kPlayImage);
    EXPECT_EQ(sound.stops, 2);
    EXPECT_EQ(changes, 4);
    EXPECT_FALSE(sound.changedWhilePlaying);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ListeningTest, RefusalsLeaveListeningOff) {
    const auto good = voice("good.trv", 1);
    const auto gone = voice("gone.trv", 2);
    const auto damaged = voice("damaged.trv", 3);
    add({good, gone, damaged});
    // Removed only after adding, so the table still holds its row.
    std::filesystem::remove(gone);
    // A header that now claims more samples than the file can hold.
    {
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(8);
        // Read little-endian these four bytes are 0x7F000000, far more samples than the file's
        // data can hold, so ReadListeningVoice reports Damaged.
        const char huge[4] = {0, 0, 0, 0x7F};
        f.write(huge, 4);
    }
    // Set only for the first case and cleared after each, so rows 2 and 3 get past the output and
    // fail on their files.
    sound.failure = "нет устройства";
    struct Case {
        const char* what;
        int row;
        std::string text;
    };
    const Case cases[] = {
        {"no sound output", 1, "Нет звукового устройства: нет устройства"},
        {"missing file", 2, "Cannot open file " + gone},
        {"damaged header", 3, "Файл " + damaged + " - неверный формат"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        loader.selectRow(c.row);
        listening.B_playClick();
        EXPECT_FALSE(listening.On());
        EXPECT_EQ(listening.B_playImageIndex(), kPlayImage);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.text);
        EXPECT_EQ(messages.shown[0].caption, "Ошибка");
        EXPECT_EQ(loader.table.RowCount(), 4);
        // Off, the next selection stays silent and says nothing more.
        loader.selectRow(c.row == 1 ? 2 : 1);
        EXPECT_EQ(messages.shown.size(), 1u);
        sound.failure = "";
    }
    EXPECT_TRUE(sound.played.empty());
}

// No sound device is no lasting state: once the output has one (the sound
// server started after the loader), B_play plays without a restart.
TEST_F(ListeningTest, DeviceThatAppearsLaterPlaysAtTheNextClick) {
    const auto path = voice("late.trv", 5);
    add({path});
    loader.selectRow(1);
    sound.failure = "звуковой сервер не запущен";
    listening.B_playClick();
    EXPECT_FALSE(listening.On());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Нет звукового устройства: звуковой сервер не запущен");
    // The same Listening object, without a restart, plays at the next click once the output stops
    // failing.
    sound.failure = "";
    listening.B_playClick();
    EXPECT_TRUE(listening.On());
    EXPECT_EQ(listening.B_playImageIndex(), kStopImage);
    EXPECT_EQ(messages.shown.size(), 1u);
    ASSERT_EQ(sound.played.size(), 1u);
    EXPECT_EQ(sound.played[0], imageOf(path));
    EXPECT_EQ(sound.events, (std::vector<std::string>{"play", "play"}));
}

TEST_F(ListeningTest, ThousandSwitchesWhileListening) {
    std::vector<std::string> paths;
    // Lengths 2000 to 2004 make each voice's image differ in size as well as in samples.
    for (int i = 0; i < 5; ++i) paths.push_back(voice("v" + std::to_string(i) + ".trv", int16_t(i), 2000 + i));
    add(paths);
    loader.selectRow(1);
    listening.B_playClick();
    // Because 3 and 5 share no factor, (i * 3 + 1) % 5 never gives the same row twice running:
    // rows 2, 5, 3, 1, 4, 2 and so on, so each of the 1000 selections plays, 1001 images with the
    // first.
    for (int i = 0; i < 1000; ++i) loader.selectRow(1 + (i * 3 + 1) % 5);
    EXPECT_TRUE(listening.On());
    EXPECT_EQ(sound.played.size(), 1001u);
    // Rows count from 1, paths from 0.
    EXPECT_EQ(sound.played.back(), imageOf(paths[loader.Row() - 1]));
    EXPECT_FALSE(sound.changedWhilePlaying);
    // Clearing the table turns listening off and leaves the output silent.
    loader.clearTable();
    EXPECT_FALSE(listening.On());
    EXPECT_FALSE(sound.playing());
}

}  // namespace
}  // namespace loader::testing
