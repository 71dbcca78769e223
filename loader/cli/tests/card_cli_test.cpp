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
#include <regex>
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

// `check` on every card named: a genuine one, a counterfeit one that wraps
// around past 16 MiB of the 48 it reports, and what is no card.
TEST_F(LoopCliTest, CheckTellsGenuineFromCounterfeitCards) {
    NEED_LOOP(sdy, 40ull << 20);
    NEED_FUSE(sdx, 48ull << 20, 16ull << 20, "wrap");
    const CliRun r = sndload({"check", "--sysroot", tree->root(), "--device", "sdy", "--device", "/dev/sdx"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "sdy: настоящая, 40 Мбайт\nsdx: поддельная: хранит не больше 16 Мбайт из 48\n");
    const CliRun genuine = sndload({"check", "--sysroot", tree->root(), "--device", "sdy"});
    EXPECT_EQ(genuine.status, 0) << genuine.err;
    EXPECT_EQ(genuine.out, "sdy: настоящая, 40 Мбайт\n");
    const CliRun none = sndload({"check", "--sysroot", tree->root(), "--device", "/dev/sdq"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "/dev/sdq: не карта памяти (sndload devices показывает карты)\n");
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"check"}, {"check", "--device", "sdy", "extra"}, {"check", "--bogus"}})
        EXPECT_EQ(sndload(bad).status, 2) << ::testing::PrintToString(bad);
}

// An image larger than what a counterfeit card holds is not written, and the
// card's start stays as it was; one that fits is asked about, no first.
TEST_F(LoopCliTest, CounterfeitCardIsFoundBeforeTheWrite) {
    NEED_FUSE(sdx, 48ull << 20, 16ull << 20, "zeros");
    const std::string before = ReadDevice(sdxFuse->loop->path, 1 << 20);
    const CliRun tooLarge = sndload({"write", "--sysroot", tree->root(), "--device", "sdx", image(20 << 20), "--yes"});
    EXPECT_EQ(tooLarge.status, 1);
    EXPECT_NE(tooLarge.err.find("Карта поддельная: она хранит не больше 16 Мбайт из 48"), std::string::npos)
        << tooLarge.err;
    EXPECT_EQ(tooLarge.out, "/dev/sdx: не записано: Карта поддельная: она хранит не больше 16 Мбайт из 48\n");
    EXPECT_TRUE(ReadDevice(sdxFuse->loop->path, 1 << 20) == before);

    const auto small = image(1 << 20);
    // Yes to the unusual size, then the default to the counterfeit card.
    const CliRun declined = sndload({"write", "--sysroot", tree->root(), "--device", "sdx", small}, "y\n\n");
    EXPECT_EQ(declined.status, 1);
    EXPECT_NE(declined.err.find("Карта поддельная: она хранит не больше 16 Мбайт из 48 Продолжить?; "
                                "Карта: Generic SD Reader, 48 Мбайт; Всё, что есть на карте, будет стёрто. [y/N]"),
              std::string::npos)
        << declined.err;
    EXPECT_TRUE(ReadDevice(sdxFuse->loop->path, 1 << 20) == before);
    const CliRun yes = sndload({"write", "--sysroot", tree->root(), "--device", "sdx", small, "--yes"});
    EXPECT_EQ(yes.status, 0) << yes.err;
    EXPECT_EQ(yes.out, "/dev/sdx: Готово\n");
}

// --log: a whole line for every card, written or not; a log that is a link
// or a FIFO is refused before any card is touched.
TEST_F(LoopCliTest, LogHasALineForEveryCard) {
    NEED_LOOP(sdy);
    NEED_LOOP(sdz, kCardBytes, true);
    const auto path = image(1 << 20);
    const std::string log = (dir / "cards.csv").string();
    const CliRun r = sndload({"write", "--sysroot", tree->root(), "--device", "sdy", "--device", "sdz", path, "--yes",
                              "--log", log});
    EXPECT_EQ(r.status, 1) << r.err;
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("время,устройство,", 0), 0u);
    std::string sha(64, '\0');
    {
        std::FILE* p = ::popen(("sha256sum '" + path + "'").c_str(), "r");
        ASSERT_TRUE(p);
        ASSERT_EQ(std::fread(sha.data(), 1, 64, p), 64u);
        ::pclose(p);
    }
    const std::regex time("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d),");
    EXPECT_TRUE(std::regex_search(lines[1], time)) << lines[1];
    EXPECT_EQ(lines[1].substr(lines[1].find(',')),
              ",/dev/sdy,Generic,SD Reader,sdy,134217728,\"настоящая, 128 Мбайт\",card.bix," + sha +
                  ",записано и проверено");
    EXPECT_EQ(lines[2].substr(lines[2].find(',')),
              ",/dev/sdz,Generic,SD Reader,sdz,134217728,,card.bix," + sha + ",не записано: Карта защищена от записи");

    // A link to the log, and a FIFO: refused, and the card not written.
    const std::string link = (dir / "link.csv").string(), fifo = (dir / "fifo.csv").string();
    std::filesystem::create_symlink(log, link);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& bad : {link, fifo}) {
        const CliRun refused =
            sndload({"write", "--sysroot", tree->root(), "--device", "sdz", path, "--yes", "--log", bad});
        EXPECT_EQ(refused.status, 1) << bad;
        EXPECT_EQ(refused.err.rfind("Журнал записи: ", 0), 0u) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
    std::ifstream again(log);
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>(), '\n'), 3);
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
