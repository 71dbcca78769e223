// The direct path on real loop devices, presented as cards by a prepared
// sysfs tree: the window's writer and the command line.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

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
    LoopDevice* card(const std::string& name) {
        auto loop = LoopDevice::Attach(dir / (name + ".img"), kCardBytes, &why);
        if (!loop) return nullptr;
        tree->addDisk({.name = name, .sectors = kCardBytes / 512, .devNumber = loop->devNumber,
                       .serial = name});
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

#define NEED_LOOP(name)                                                      \
    LoopDevice* name##Loop = card(#name);                                    \
    if (!name##Loop) GTEST_SKIP() << "no loop device: " << why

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

}  // namespace
}  // namespace loader::card
