// The direct path on real loop devices, presented as cards by a prepared
// sysfs tree: the window's writer and the command line.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "loader/card/card_cli.h"
#include "loader/card/card_writer.h"
#include "loader/card/tests/fake_sysroot.h"
#include "loader/card/tests/loop_device.h"
#include "platform/sysfs_block_devices.h"
#include "platform/testing/scripted_message_box.h"

namespace loader::card {
namespace {

using testing::FakeSysroot;
using testing::LoopDevice;

constexpr uint64_t kCardBytes = 128ull << 20;

std::string readDevice(const std::string& path, std::size_t bytes) {
    std::string data(bytes, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT);
    std::size_t got = 0;
    if (fd >= 0) {
        void* aligned = nullptr;
        const std::size_t span = (bytes + 4095) / 4096 * 4096;
        if (::posix_memalign(&aligned, 4096, span) == 0) {
            const ssize_t n = ::pread(fd, aligned, span, 0);
            if (n > 0) got = std::min<std::size_t>(bytes, std::size_t(n));
            std::memcpy(data.data(), aligned, got);
            std::free(aligned);
        }
        ::close(fd);
    }
    data.resize(got);
    return data;
}

class LoopTest : public ::testing::Test {
protected:
    LoopTest() : dir(testing::ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        tree = std::make_unique<FakeSysroot>(dir / "root");
    }
    ~LoopTest() override {
        loops.clear();  // detached before their files go
        tree.reset();
        std::filesystem::remove_all(dir);
    }
    // A loop device shown as card `name` on a USB reader; nullptr (the test
    // skipped) where loop devices cannot be had.
    LoopDevice* card(const std::string& name, uint64_t bytes = kCardBytes, bool readOnly = false) {
        auto loop = LoopDevice::Attach(dir / (name + ".img"), bytes, &why, readOnly);
        if (!loop) return nullptr;
        tree->addDisk({.name = name, .sectors = bytes / 512, .devNumber = loop->devNumber, .serial = name});
        tree->deviceNode(name, loop->path);
        loops.push_back(std::move(loop));
        return loops.back().get();
    }
    std::string image(std::size_t bytes) {
        std::string data(bytes, '\0');
        std::mt19937 random(42);
        for (auto& c : data) c = char(random());
        data.replace(0, 4, "TRVL");
        const auto path = (dir / "card.bix").string();
        std::ofstream(path, std::ios::binary) << data;
        return path;
    }
    static std::string padded(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        data.resize((data.size() + 511) / 512 * 512, '\xFF');
        return data;
    }

    std::filesystem::path dir;
    std::unique_ptr<FakeSysroot> tree;
    std::vector<std::unique_ptr<LoopDevice>> loops;
    std::string why;
};

#define NEED_LOOP(name, ...)                                                  \
    LoopDevice* name##Loop = card(#name __VA_OPT__(, ) __VA_ARGS__);         \
    if (!name##Loop) GTEST_SKIP() << "no loop device: " << why

    platform::BlockDevice listed(platform::BlockDevices& devices, const std::string& name) {
        for (const auto& d : devices.list())
            if (d.name == name) return d;
        return {};
    }

TEST_F(LoopTest, ImageWrittenThroughTheDirectPathReadsBackIdentical) {
    NEED_LOOP(sdy);
    platform::SysfsBlockDevices devices(tree->root());
    platform::testing::ScriptedMessageBox box;
    const auto path = image(300000 + 123);
    platform::BlockDevice listed;
    for (const auto& d : devices.list())
        if (d.name == "sdy") listed = d;
    CardWriter writer(devices, box);
    EXPECT_TRUE(writer.WriteImageToCard(path, listed));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Готово");
    const std::string expected = padded(path);
    EXPECT_EQ(readDevice(sdyLoop->path, expected.size()), expected);
}

TEST_F(LoopTest, SecondWriterOnTheSameCardIsRefused) {
    NEED_LOOP(sdy);
    platform::SysfsBlockDevices devices(tree->root());
    platform::BlockDevice listed;
    for (const auto& d : devices.list())
        if (d.name == "sdy") listed = d;
    // The first writer holds the card.
    platform::OpenError error;
    auto first = devices.openForWriting(listed, &error, nullptr);
    ASSERT_TRUE(first) << int(error);
    platform::testing::ScriptedMessageBox box;
    CardWriter second(devices, box);
    EXPECT_FALSE(second.WriteImageToCard(image(4096), listed));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Устройство недоступно");
}

TEST_F(LoopTest, CommandLineWritesTwoCardsAtOnce) {
    NEED_LOOP(sdy);
    NEED_LOOP(sdz);
    const auto path = image(1 << 20);
    std::ostringstream listing, out, err;
    EXPECT_EQ(RunDevicesCommand({"--sysroot", QString::fromStdString(tree->root())}, listing, err), 0);
    EXPECT_EQ(listing.str(), "sdy\t/dev/sdy\t128 Мбайт\tGeneric SD Reader\t-\n"
                             "sdz\t/dev/sdz\t128 Мбайт\tGeneric SD Reader\t-\n");
    std::istringstream in;
    const int status = RunWriteCommand({"--sysroot", QString::fromStdString(tree->root()), "--device", "/dev/sdy",
                                        "--device", "/dev/sdz", QString::fromStdString(path), "--yes"},
                                       out, err, in, false);
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(out.str(), "/dev/sdy: Готово\n/dev/sdz: Готово\n");
    const std::string expected = padded(path);
    EXPECT_EQ(readDevice(sdyLoop->path, expected.size()), expected);
    EXPECT_EQ(readDevice(sdzLoop->path, expected.size()), expected);
}

TEST_F(LoopTest, QuestionsAreAskedOnTheTerminalAndNoneIsTheDefault) {
    NEED_LOOP(sdy, 99ull << 20);
    tree->addPartition("sdy", "sdy1", "8:17");
    tree->mount("8:17", "/media/user/CARD", "/dev/sdy1");
    std::filesystem::create_directories(tree->at("/media/user/CARD"));
    std::ofstream(tree->at("/media/user/CARD") / "song.mp3") << "x";
    const auto path = QString::fromStdString(image(4096));
    const QStringList args{"--sysroot", QString::fromStdString(tree->root()), "--device", "sdy", path};
    // Yes to the files, no to the size; then an empty line and the end of
    // the input, which keep the card as well.
    for (const std::string answers : {"y\nn\n", "\n", ""}) {
        std::ostringstream out, err;
        std::istringstream in(answers);
        EXPECT_EQ(RunWriteCommand(args, out, err, in, false), 1);
        EXPECT_EQ(err.str().rfind("/dev/sdy: Предупреждение: Устройство sdy содержит файлы на диске /media/user/CARD: "
                                  "Продолжить?; Карта: Generic SD Reader, 99 Мбайт [y/N] ",
                                  0),
                  0u)
            << err.str();
        if (answers.size() > 2) {
            EXPECT_NE(err.str().find("Нестандартный объем памяти: 99 Мб; Карта: Generic SD Reader, 99 Мбайт [y/N]"),
                      std::string::npos)
                << err.str();
        }
        EXPECT_EQ(out.str(), "/dev/sdy: не записано: запись отменена\n");
    }
    EXPECT_EQ(readDevice(sdyLoop->path, 4096), std::string(4096, '\0'));
}

TEST_F(LoopTest, UnmountedFilesystemIsAskedAboutAndAVoiceCardIsNot) {
    NEED_LOOP(sdy);
    if (std::system(("mkfs.vfat -n FOTO " + sdyLoop->path + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "mkfs.vfat cannot run (dosfstools)";
    platform::SysfsBlockDevices devices(tree->root());
    platform::testing::ScriptedMessageBox box;
    box.answers = {platform::IDYES};
    const auto path = image(300000);
    EXPECT_TRUE(CardWriter(devices, box).WriteImageToCard(path, listed(devices, "sdy")));
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].text, "Устройство sdy содержит файловую систему vfat «FOTO»\n Продолжить?\n"
                                 "Карта: Generic SD Reader, 128 Мбайт");
    EXPECT_TRUE(box.shown[0].safeDefault);
    EXPECT_EQ(box.shown[1].text, "Готово");
    // Now it holds a voice card: rewriting it is the common case, unasked.
    box.shown.clear();
    EXPECT_TRUE(CardWriter(devices, box).WriteImageToCard(image(200000), listed(devices, "sdy")));
    EXPECT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Готово");
    const std::string expected = padded((dir / "card.bix").string());
    EXPECT_EQ(readDevice(sdyLoop->path, expected.size()), expected);
}

TEST_F(LoopTest, CardLookedAtOnlyOnceHeldIsWrittenAllTheSame) {
    // As for a user whom only udisks2 lets open the card: no look before the
    // questions, so the card is read once it is held, then written.
    NEED_LOOP(sdy);
    struct LookRefused : platform::SysfsBlockDevices {
        using SysfsBlockDevices::SysfsBlockDevices;
        std::unique_ptr<platform::DeviceFile> openForReading(const platform::BlockDevice&, bool,
                                                             platform::OpenError* error, std::string*) override {
            *error = platform::OpenError::NotPermitted;
            return nullptr;
        }
    } devices(tree->root());
    platform::testing::ScriptedMessageBox box;
    const auto path = image(300000);
    EXPECT_TRUE(CardWriter(devices, box).WriteImageToCard(path, listed(devices, "sdy")));
    ASSERT_EQ(box.shown.size(), 1u) << box.shown[0].text;
    EXPECT_EQ(box.shown[0].text, "Готово");
    const std::string expected = padded(path);
    EXPECT_EQ(readDevice(sdyLoop->path, expected.size()), expected);
}

TEST_F(LoopTest, CardTheKernelKeepsReadOnlyIsWriteProtected) {
    // The tree says it is writable ("ro" 0); the device itself is not.
    NEED_LOOP(sdy, kCardBytes, true);
    platform::SysfsBlockDevices devices(tree->root());
    platform::testing::ScriptedMessageBox box;
    EXPECT_FALSE(CardWriter(devices, box).WriteImageToCard(image(4096), listed(devices, "sdy")));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Карта защищена от записи");
    EXPECT_EQ(readDevice(sdyLoop->path, 4096), std::string(4096, '\0'));
}

TEST_F(LoopTest, NodeLeadingToAnotherDeviceIsRefusedNamingIt) {
    NEED_LOOP(sdy);
    NEED_LOOP(sdz);
    // sdy's node leads to sdz's loop device.
    tree->deviceNode("sdy", sdzLoop->path);
    platform::SysfsBlockDevices devices(tree->root());
    platform::testing::ScriptedMessageBox box;
    EXPECT_FALSE(CardWriter(devices, box).WriteImageToCard(image(4096), listed(devices, "sdy")));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text,
              "Устройство недоступно\n/dev/sdy ведёт за пределы " + tree->root() + ": " + sdzLoop->path);
    EXPECT_EQ(readDevice(sdzLoop->path, 4096), std::string(4096, '\0'));
    (void)sdyLoop;
}

// The command line as its own program, stopped from outside while it writes.
TEST_F(LoopTest, TermAndHangupStopTheWriteAsCtrlCDoes) {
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
            ::execl(SNDLOAD_CARD_CLI, SNDLOAD_CARD_CLI, "write", "--sysroot", tree->root().c_str(), "--device",
                    "sdy", path.c_str(), "--yes", nullptr);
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
}  // namespace loader::card
