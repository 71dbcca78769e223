// `sndload devices` and `sndload write`: on a prepared machine, where no
// device is touched (usage, refusals), and on loop devices presented as
// cards (two cards at once, the questions on the terminal, the signals that
// stop a write).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "loader/card/tests/card_images.h"
#include "loader/card/tests/fake_sysroot.h"
#include "loader/card/tests/loop_cards.h"
#include "loader/card/tests/loop_device.h"
#include "loader/cli/tests/cli_run.h"

namespace loader::cli {
namespace {

using card::testing::FakeSysroot;
using card::testing::LoopDevice;
using card::testing::ReadDevice;
using testing::CliRun;
using testing::sndload;

class CardCliTest : public ::testing::Test {
protected:
    CardCliTest()
        : tree(card::testing::ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        tree.addDisk({.name = "sda", .removable = false, .bus = card::testing::kSataBus, .devNumber = "8:0"});
        tree.addDisk({.name = "sdb", .sectors = 99 * 2048, .devNumber = "8:16", .vendor = "Kingston",
                      .model = "Card"});
        tree.addPartition("sdb", "sdb1", "8:17");
        tree.mount("8:17", "/media/user/CARD", "/dev/sdb1");
        imagePath = tree.root() + "/card.bix";
        std::ofstream(imagePath, std::ios::binary) << card::testing::CardImageOfSize(2000);
    }
    CliRun write(std::vector<std::string> arguments, const std::string& answers = "") {
        arguments.insert(arguments.begin(), {"write", "--sysroot", tree.root()});
        return sndload(arguments, answers);
    }

    FakeSysroot tree;
    std::string imagePath;
};

TEST_F(CardCliTest, DevicesListsWhatTheWindowOffers) {
    const CliRun r = sndload({"devices", "--sysroot", tree.root()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "sdb\t/dev/sdb\t99 Мбайт\tKingston Card\t/media/user/CARD\n");
    EXPECT_EQ(sndload({"devices", "--bogus"}).status, 2);
}

TEST_F(CardCliTest, BadUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {imagePath},                                              // no device
        {"--device", "/dev/sdb"},                                 // no image
        {"--device", "/dev/sdb", imagePath, imagePath},           // two images
        {"--device", "/dev/sdb", "--frobnicate", imagePath},      // unknown option
        {"--device", "/dev/sdb", "--device", "/dev/sdb", imagePath},
    };
    for (const auto& args : cases) {
        const CliRun r = write(args);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
        EXPECT_NE(r.err.find("usage: sndload write"), std::string::npos) << r.err;
    }
}

TEST_F(CardCliTest, DevicesTheWindowWouldNotOfferAreRefused) {
    const CliRun r = write({"--device", "/dev/sda", "--yes", imagePath});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "/dev/sda: не карта памяти (sndload devices показывает карты)\n");
}

TEST_F(CardCliTest, BadImageIsRefused) {
    const std::string bad = tree.root() + "/bad.bix";
    std::ofstream(bad) << "TRV";
    const CliRun r = write({"--device", "/dev/sdb", "--yes", bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Файл неправильный"), std::string::npos);
}

// A voice file (it carries the same mark) and an image whose records
// overlap are refused before any card is asked about: the card in the tree
// holds files and is of an unusual size, and nothing of that is asked.
TEST_F(CardCliTest, WhatIsNoWholeImageIsRefusedBeforeAnyQuestion) {
    std::filesystem::create_directories(tree.at("/media/user/CARD"));
    std::ofstream(tree.at("/media/user/CARD/song.mp3")) << "x";
    std::string voice(512, '\0');
    voice.replace(0, 4, "TRVL");
    voice += std::string(22050, '\x11');
    std::string overlapping = card::testing::CardImageBytes(image::DeviceModel::TarvelA, {600, 600});
    image::WriteDirectoryEntry(reinterpret_cast<uint8_t*>(overlapping.data()) + 32, 65, 600, 1);
    const auto prefix = image::RecordPrefix(600, 1);
    std::copy(prefix.begin(), prefix.end(), overlapping.begin() + 65 * 512);
    const std::pair<std::string, std::string> cases[] = {
        {voice, "Ошибка: Файл не является образом карты: образ обрезан\n"},
        {overlapping, "Ошибка: Файл не является образом карты: данные записи 1 длиннее её места\n"},
    };
    for (const auto& [bytes, message] : cases) {
        const std::string bad = tree.root() + "/bad.bix";
        std::ofstream(bad, std::ios::binary | std::ios::trunc) << bytes;
        const CliRun r = write({"--device", "/dev/sdb", bad}, "y\ny\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, message);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CardCliTest, TheSameCardTwiceIsRefusedBeforeAnything) {
    for (const auto& spellings : {std::vector<std::string>{"sdb", "/dev/sdb"}, {"/dev/sdb", "/dev/sdb"}}) {
        const CliRun r = write({"--device", spellings[0], "--device", spellings[1], "--yes", imagePath});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("sndload: Карта указана дважды: /dev/sdb\n", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CardCliTest, EveryFailureLineCarriesItsReason) {
    // The tree has no device node for the card: it cannot be looked at.
    const CliRun r = write({"--device", "sdb", "--yes", imagePath});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "/dev/sdb: не записано: Устройство недоступно\n");
}

TEST_F(CardCliTest, DevicesShowsTheDevicesOwnTextsEscaped) {
    tree.addDisk({.name = "sdc", .devNumber = "8:32", .vendor = "Evil\x1b[2J", .model = "Card\nsdz\t/dev/sda"});
    tree.addPartition("sdc", "sdc1", "8:33");
    tree.mount("8:33", "/media/user/A\\012B", "/dev/sdc1");  // the mount table's own escape for a newline
    const CliRun r = sndload({"devices", "--sysroot", tree.root()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "sdb\t/dev/sdb\t99 Мбайт\tKingston Card\t/media/user/CARD\n"
                     "sdc\t/dev/sdc\t2000 Мбайт\tEvil\\x1b[2J Card\\nsdz\\t/dev/sda\t/media/user/A\\nB\n");
}

class LoopCliTest : public card::testing::LoopCardsTest {};

TEST_F(LoopCliTest, WritesTwoCardsAtOnce) {
    NEED_LOOP(sdy);
    NEED_LOOP(sdz);
    const auto path = image(1 << 20);
    const CliRun listing = sndload({"devices", "--sysroot", tree->root()});
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.out, "sdy\t/dev/sdy\t128 Мбайт\tGeneric SD Reader\t-\n"
                           "sdz\t/dev/sdz\t128 Мбайт\tGeneric SD Reader\t-\n");
    const CliRun r =
        sndload({"write", "--sysroot", tree->root(), "--device", "/dev/sdy", "--device", "/dev/sdz", path, "--yes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "/dev/sdy: Готово\n/dev/sdz: Готово\n");
    const std::string expected = padded(path);
    EXPECT_EQ(ReadDevice(sdyLoop->path, expected.size()), expected);
    EXPECT_EQ(ReadDevice(sdzLoop->path, expected.size()), expected);
}

TEST_F(LoopCliTest, QuestionsAreAskedOnTheTerminalAndNoneIsTheDefault) {
    NEED_LOOP(sdy, 99ull << 20);
    tree->addPartition("sdy", "sdy1", "8:17");
    tree->mount("8:17", "/media/user/CARD", "/dev/sdy1");
    std::filesystem::create_directories(tree->at("/media/user/CARD"));
    std::ofstream(tree->at("/media/user/CARD") / "song.mp3") << "x";
    const auto path = image(4096);
    // Yes to the files, no to the size; then an empty line and the end of
    // the input, which keep the card as well.
    for (const std::string answers : {"y\nn\n", "\n", ""}) {
        const CliRun r = sndload({"write", "--sysroot", tree->root(), "--device", "sdy", path}, answers);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("/dev/sdy: Предупреждение: Устройство sdy содержит файлы на диске /media/user/CARD: "
                              "Продолжить?; Карта: Generic SD Reader, 99 Мбайт; "
                              "Всё, что есть на карте, будет стёрто. [y/N] ",
                              0),
                  0u)
            << r.err;
        if (answers.size() > 2) {
            EXPECT_NE(r.err.find("Нестандартный объем памяти: 99 Мб; Карта: Generic SD Reader, 99 Мбайт; "
                                 "Всё, что есть на карте, будет стёрто. [y/N]"),
                      std::string::npos)
                << r.err;
        }
        EXPECT_EQ(r.out, "/dev/sdy: не записано: запись отменена\n");
    }
    EXPECT_EQ(ReadDevice(sdyLoop->path, 4096), std::string(4096, '\0'));
}

// A card that holds a voice set: another set is asked about, no being the
// default; the same set is left as it is, and that is no failure.
TEST_F(LoopCliTest, VoicesOnTheCardAreAskedAboutAndTheSameImageIsNotWritten) {
    NEED_LOOP(sdy);
    const auto twelve = (dir / "twelve.bix").string();
    std::ofstream(twelve, std::ios::binary)
        << card::testing::CardImageBytes(image::DeviceModel::TarvelB, std::vector<int32_t>(12, 900), 0, 5);
    CliRun r = sndload({"write", "--sysroot", tree->root(), "--device", "sdy", twelve}, "");
    EXPECT_EQ(r.status, 0) << r.err;  // an empty card: nothing to ask
    const auto path = image(300000);
    const std::string question =
        "/dev/sdy: Предупреждение: Устройство sdy содержит голоса: 12, Тарвел-Б Продолжить?; "
        "Карта: Generic SD Reader, 128 Мбайт; Всё, что есть на карте, будет стёрто. [y/N] ";
    // An empty line, the end of the input and a no keep the set.
    for (const std::string answers : {"\n", "", "n\n"}) {
        r = sndload({"write", "--sysroot", tree->root(), "--device", "sdy", path}, answers);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind(question, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "/dev/sdy: не записано: запись отменена\n");
    }
    EXPECT_EQ(ReadDevice(sdyLoop->path, 16384), padded(twelve).substr(0, 16384));
    r = sndload({"write", "--sysroot", tree->root(), "--device", "sdy", path}, "y\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "/dev/sdy: Готово\n");
    const std::string expected = padded(path);
    EXPECT_EQ(ReadDevice(sdyLoop->path, expected.size()), expected);

    // Again: the card holds it already. Its sectors are not touched.
    struct stat before {}, after {};
    ASSERT_EQ(::stat(sdyLoop->backing.c_str(), &before), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    r = sndload({"write", "--sysroot", tree->root(), "--device", "sdy", path}, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "/dev/sdy: На карте уже этот образ\n");
    EXPECT_EQ(r.err.find("Предупреждение"), std::string::npos) << r.err;
    ASSERT_EQ(::stat(sdyLoop->backing.c_str(), &after), 0);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

// The loader program itself, stopped from outside while it writes.
TEST_F(LoopCliTest, TermAndHangupStopTheWriteAsCtrlCDoes) {
    NEED_LOOP(sdy);
    const auto path = image(100 << 20);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        const auto output = dir / "out.txt";
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 2);
            ::execl(SNDLOAD_PROGRAM, SNDLOAD_PROGRAM, "write", "--sysroot", tree->root().c_str(), "--device", "sdy",
                    path.c_str(), "--yes", nullptr);
            ::_exit(127);
        }
        // Once the copy is under way (the child has written a few MiB).
        for (int i = 0; i < 1000; ++i) {
            std::ifstream io("/proc/" + std::to_string(child) + "/io");
            std::string key;
            uint64_t value = 0, written = 0;
            while (io >> key >> value)
                if (key == "wchar:") written = value;
            if (written > (4u << 20)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(child, signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::ifstream result(output);
        const std::string text{std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(WIFEXITED(status)) << strsignal(signal) << " killed it";
        EXPECT_EQ(WEXITSTATUS(status), 1) << strsignal(signal);
        EXPECT_EQ(text, "/dev/sdy: Запись прервана: карта записана не полностью\n") << strsignal(signal);
    }
}

}  // namespace
}  // namespace loader::cli
