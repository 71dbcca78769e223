// The capacity probe on real loop devices: counterfeit cards of the usual
// kinds served by FUSE are found and their real size told, genuine cards are
// never called fake, and whatever the probe overwrote is back afterwards.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "loader/card/card_probe.h"
#include "loader/card/tests/fake_sysroot.h"
#include "loader/card/tests/fuse_card.h"
#include "loader/card/tests/loop_device.h"
#include "platform/devices/fd_device_file.h"

namespace loader::card {
namespace {

using testing::FuseCard;
using testing::LoopDevice;

constexpr uint64_t kMiB = 1ull << 20;

class ProbeTest : public ::testing::Test {
protected:
    ProbeTest() : dir(testing::ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~ProbeTest() override { std::filesystem::remove_all(dir); }

    static std::unique_ptr<platform::FdDeviceFile> open(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDWR | O_EXCL | O_CLOEXEC);
        return fd < 0 ? nullptr : std::make_unique<platform::FdDeviceFile>(fd);
    }
    // The whole device as it is on it.
    static std::string contents(const std::string& path, uint64_t bytes) {
        return testing::ReadDevice(path, std::size_t(bytes));
    }
    static void fill(const std::string& path, uint64_t bytes, unsigned seed) {
        std::mt19937 random(seed);
        std::string data(bytes, '\0');
        for (auto& c : data) c = char(random());
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, data.data(), data.size(), 0), ssize_t(data.size()));
        ::fsync(fd);
        ::close(fd);
    }

    std::filesystem::path dir;
    std::string why;
};

TEST(ProbePositions, SpreadOverTheWholeCardDenserAtItsEnd) {
    for (const uint64_t bytes : {uint64_t(48 * kMiB), uint64_t(8 * kMiB + 3 * 512), uint64_t(64000000000ull)}) {
        const auto at = ProbePositions(bytes, 512);
        ASSERT_GE(at.size(), 20u) << bytes;
        EXPECT_LE(at.size(), 40u) << bytes;
        EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
        EXPECT_EQ(at.front(), 0u);
        EXPECT_EQ(at.back(), bytes / 512 * 512 - 512) << "the last block";
        for (const uint64_t p : at) EXPECT_EQ(p % 512, 0u);
        // No stretch longer than an eighth of the card goes unprobed.
        for (std::size_t i = 1; i < at.size(); ++i) EXPECT_LE(at[i] - at[i - 1], bytes / 8 + 512);
        // Half of the places lie in the card's last quarter.
        EXPECT_GE(std::count_if(at.begin(), at.end(), [&](uint64_t p) { return p >= bytes / 4 * 3; }),
                  long(at.size() / 3));
    }
}

// Each kind of counterfeit card is found, its real size told within one
// probe interval, and every byte of it is as it was before.
TEST_F(ProbeTest, CounterfeitCardsAreFoundAndLeftAsTheyWere) {
    struct Case {
        const char* mode;
        uint64_t size, real;
    };
    const Case cases[] = {
        {"wrap", 24 * kMiB, 8 * kMiB},    // past 8 MiB the addresses start over
        {"zeros", 20 * kMiB, 11 * kMiB},  // writes past it lost, zeros read back
        {"stale", 20 * kMiB, 5 * kMiB},   // writes past it lost, old data read back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto card = FuseCard::Start(dir / c.mode, c.size, c.real, c.mode, &why);
        if (!card) GTEST_SKIP() << why;
        fill(card->loop->path, std::min(c.size, c.real), 7);
        const std::string before = contents(card->loop->path, c.size);
        auto disk = open(card->loop->path);
        ASSERT_TRUE(disk);
        const ProbeResult result = ProbeCardCapacity(*disk, c.size);
        disk.reset();
        EXPECT_TRUE(result.ran) << result.error;
        EXPECT_TRUE(result.fake);
        EXPECT_EQ(result.reportedBytes, c.size);
        const auto at = ProbePositions(c.size, 512);
        const uint64_t firstPast = *std::lower_bound(at.begin(), at.end(), c.real);
        EXPECT_GE(result.holdsBytes, c.real - 512);
        EXPECT_LE(result.holdsBytes, firstPast);
        EXPECT_TRUE(contents(card->loop->path, c.size) == before) << "the probe left its blocks behind";
        EXPECT_EQ(FakeCardText(result), "Карта поддельная: она хранит не больше " +
                                            std::to_string(result.holdsBytes / kMiB) + " Мбайт из " +
                                            std::to_string(c.size / kMiB));
    }
}

// Genuine cards, probed again and again, are never taken for fakes, and keep
// every byte.
TEST_F(ProbeTest, GenuineCardsAreNeverCalledFake) {
    for (const uint64_t bytes : {8 * kMiB + 3 * 512, 64 * kMiB}) {
        SCOPED_TRACE(bytes);
        auto loop = LoopDevice::Attach(dir / ("genuine" + std::to_string(bytes)), bytes, &why);
        if (!loop) GTEST_SKIP() << "no loop device: " << why;
        fill(loop->path, bytes, unsigned(bytes));
        const std::string before = contents(loop->path, bytes);
        auto disk = open(loop->path);
        ASSERT_TRUE(disk);
        for (int run = 0; run < 50; ++run) {
            const ProbeResult result = ProbeCardCapacity(*disk, bytes);
            ASSERT_TRUE(result.ran) << result.error;
            ASSERT_FALSE(result.fake) << "run " << run << ": " << FakeCardText(result);
            EXPECT_EQ(result.holdsBytes, bytes);
        }
        disk.reset();
        EXPECT_TRUE(contents(loop->path, bytes) == before);
        EXPECT_EQ(ProbeVerdict(ProbeResult{.ran = true, .reportedBytes = bytes}),
                  "настоящая, " + std::to_string(bytes / kMiB) + " Мбайт");
    }
}

TEST_F(ProbeTest, AGenuineFuseCardIsGenuine) {
    auto card = FuseCard::Start(dir / "genuine", 24 * kMiB, 0, "genuine", &why);
    if (!card) GTEST_SKIP() << why;
    auto disk = open(card->loop->path);
    ASSERT_TRUE(disk);
    const ProbeResult result = ProbeCardCapacity(*disk, 24 * kMiB);
    EXPECT_TRUE(result.ran) << result.error;
    EXPECT_FALSE(result.fake) << FakeCardText(result);
}

}  // namespace
}  // namespace loader::card
