// "Записать" and "Залить образ" on the loader's state, with a file standing
// in for the card.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "loader/card/card_commands.h"
#include "loader/card/tests/card_images.h"
#include "loader/card/tests/fake_sysroot.h"
#include "platform/testing/fake_block_devices.h"
#include "platform/testing/fixed_temp_folder.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"
#include "voice/voice_file.h"

namespace loader::card {
namespace {

// Reads the whole file as bytes; a missing file gives an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CommandsTest : public ::testing::Test {
protected:
    // The temp folder sits under the scratch folder, so private folders made during a test are
    // removed with it.
    CommandsTest()
        : dir(testing::ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())),
          temp(dir.string() + "/tmp/"),
          loader(box, dialogs, temp),
          cards(loader, devices, box, dialogs) {
        // Removes leftovers from an earlier run before the folders are made again.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "tmp");
        loader.settingsPath = (dir / "sndload.inf").string();
        platform::BlockDevice card;
        card.name = "sdb";
        card.path = "/dev/sdb";
        // A removable card of 4096000 sectors, whose writes land in the file dir/card.
        card.sectors = 4096000;
        card.removable = true;
        devices.devices = {card};
        devices.backingFiles["sdb"] = (dir / "card").string();
        // The card's backing file starts empty, so after a write it holds exactly what was
        // written.
        std::ofstream(dir / "card");
        cards.InstallHooks();
        // Set after InstallHooks so the count replaces whatever hook was installed, and each
        // StopListening call is counted.
        loader.hooks.StopListening = [this] { ++stops; };
        loader.start();
        // Selects the single fake card, so the commands have a target without asking.
        loader.view.cardIndex = 0;
        loader.UpdateControls();
    }
    ~CommandsTest() override { std::filesystem::remove_all(dir); }

    std::string voice(const std::string& name) {
        voice::VoiceFileHeader h;
        // A 3000-byte voice of 0x42 bytes lasting 100 ms; two of these fit easily on the card.
        h.dataLength = 3000;
        h.durationMs = 100;
        const auto path = (dir / name).string();
        EXPECT_TRUE(voice::WriteVoiceFile(path, h, std::vector<uint8_t>(3000, 0x42)));
        return path;
    }

    std::filesystem::path dir;
    platform::testing::FakeBlockDevices devices;
    platform::testing::ScriptedMessageBox box;
    platform::testing::ScriptedFileDialogs dialogs;
    platform::testing::FixedTempFolder temp;
    LoaderDocument loader;
    CardCommands cards;
    int stops = 0;
};

TEST_F(CommandsTest, RecordBuildsTheTableIntoAPrivateFolderAndWritesIt) {
    loader.addVoiceFiles({voice("a.trv"), voice("b.trv")});
    stops = 0;
    cards.writeTableToCard();
    // Exactly one message box shows up, the final one. A confirmation would have been a second
    // entry. The streamed text shows the first box when the count is wrong.
    ASSERT_EQ(box.shown.size(), 1u) << box.shown[0].text;
    EXPECT_EQ(box.shown[0].text, kCardWrittenVerified);
    EXPECT_GE(stops, 1);
    // The table is built in tmp/sndload-<euid>, and that folder must have mode 0700.
    const std::string folder = (dir / "tmp" / ("sndload-" + std::to_string(::geteuid()))).string();
    const std::string image = folder + "/romsound.bix";
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The card must hold the built image byte for byte.
    EXPECT_EQ(readAll((dir / "card").string()), readAll(image));
    EXPECT_TRUE(loader.view.commandsFree);
    EXPECT_TRUE(loader.view.canWriteCard);
}

TEST_F(CommandsTest, RecordRefusesATableThatDoesNotFit) {
    loader.addVoiceFiles({voice("a.trv")});
    // Eleven sectors are too few for the voice, so the table overflows before any device is
    // touched.
    loader.SetCardSectors(11);
    loader.RefreshTable();
    cards.writeTableToCard();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text.substr(0, box.shown[0].text.find('\n')), "Превышен максимальный объем");
    EXPECT_NE(box.shown[0].text.find("\nИзлишек: "), std::string::npos);
    // OK and Отмена would both do nothing more: one button says so.
    EXPECT_EQ(box.shown[0].buttons, platform::Buttons::Ok);
    // The card is never opened once the table is refused.
    EXPECT_EQ(std::count(devices.events.begin(), devices.events.end(), "open sdb"), 0);
}

TEST_F(CommandsTest, ReadyImageIsCheckedBeforeItIsWritten) {
    // Each call offers one file through the open dialog, clears earlier messages, expects
    // listening to stop once, and returns the last message shown.
    const auto write = [&](const std::string& name, const std::string& content) {
        const auto path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << content;
        dialogs.openAnswers.push_back(std::vector<std::string>{path});
        box.shown.clear();
        stops = 0;
        cards.writeImageFile();
        EXPECT_EQ(stops, 1);
        return box.shown.empty() ? std::string() : box.shown.back().text;
    };
    EXPECT_EQ(write("short.bix", "TRV"), "Файл неправильный");
    EXPECT_EQ(write("other.bin", std::string(4096, 'x')), "Файл неправильный");
    EXPECT_EQ(box.shown.back().caption, "Ошибка");
    // A voice file carries the same mark.
    EXPECT_EQ(write("voice.bix", "TRVL" + std::string(5000, 'v')),
              "Файл не является образом карты: образ обрезан");
    EXPECT_EQ(std::count(devices.events.begin(), devices.events.end(), "open sdb"), 0);
    const std::string good = testing::CardImageOfSize(5000);
    EXPECT_EQ(write("good.bie", good), kCardWrittenVerified);
    EXPECT_EQ(dialogs.shown.back().filter, "*.bin; *.bie;*.bix|*.bin; *.bie;*.bix");
    // Only the image's length is compared. A 5000-byte image is written as 10 sectors, 5120 bytes,
    // whose last 120 bytes are 0xFF padding.
    EXPECT_EQ(readAll((dir / "card").string()).substr(0, good.size()), good);
}

TEST_F(CommandsTest, CommandsAreHeldOffWhileTheCardIsWritten) {
    const auto path = (dir / "ready.bix").string();
    std::ofstream(path, std::ios::binary) << testing::CardImageOfSize(100000);
    bool checked = false;
    // The hook runs while the copy is flushed, so it sees the state during the write rather than
    // after it.
    devices.afterSync = [&] {
        EXPECT_TRUE(loader.jobRunning());
        EXPECT_FALSE(loader.view.commandsFree);
        EXPECT_FALSE(loader.view.canWriteImage);
        checked = true;
    };
    cards.WriteImageToCard(path);
    // The flag proves the hook ran, so the checks inside it actually took place.
    EXPECT_TRUE(checked);
    EXPECT_FALSE(loader.jobRunning());
    EXPECT_TRUE(loader.view.commandsFree);
}

TEST(PrivateFolder, CreatedForTheUserAloneAndNeverThroughALink) {
    const auto dir = testing::ScratchFolder("private_folder");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string reason;

    const auto fresh = (dir / "fresh").string();
    EXPECT_TRUE(MakePrivateFolder(fresh, &reason));
    struct stat st {};
    ASSERT_EQ(::lstat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const auto open = (dir / "open").string();
    ::mkdir(open.c_str(), 0777);
    ::chmod(open.c_str(), 0777);
    // An existing folder that is too open is accepted and tightened to 0700.
    EXPECT_TRUE(MakePrivateFolder(open, &reason));
    ASSERT_EQ(::lstat(open.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const auto link = (dir / "link").string();
    std::filesystem::create_directory_symlink(fresh, link);
    // A symbolic link is refused even when it points to a proper private folder.
    EXPECT_FALSE(MakePrivateFolder(link, &reason));

    const auto file = (dir / "file").string();
    std::ofstream(file) << "x";
    // A regular file in the way is refused, not replaced.
    EXPECT_FALSE(MakePrivateFolder(file, &reason));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace loader::card
