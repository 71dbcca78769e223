// Reading a card back, with files standing in for cards: judged as the
// writer judges a card, opened for reading only, read only as far as the
// image on it reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "loader/card/card_reader.h"
#include "loader/card/tests/fake_sysroot.h"
#include "loader/image/card_layout.h"
#include "platform/testing/fake_block_devices.h"

namespace loader::card {
namespace {

using image::BlockSize;
using platform::testing::FakeBlockDevices;

// A model A image of voices of these 8-bit sample counts, as the builder
// lays it out.
std::string imageOf(const std::vector<int32_t>& samples) {
    // Sixty-four blocks of 0xFF, with only the directory area zeroed, hold the header and
    // directory; records follow from block 64 on. Directory entry k goes at byte 16 × (k + 1),
    // because the first 16 bytes take the header.
    std::string bytes(64 * BlockSize, '\xFF');
    std::fill(bytes.begin(), bytes.begin() + image::kDirectoryEntryArea, '\0');
    auto* dir = reinterpret_cast<uint8_t*>(bytes.data());
    image::WriteCardImageHeader(dir, uint32_t(samples.size()), uint32_t(samples.size()));
    uint32_t next = 64;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        image::WriteDirectoryEntry(dir + 16 * (k + 1), next, samples[k], 1);
        const auto prefix = image::RecordPrefix(samples[k], 1);
        std::string record(image::RecordBlocks(uint64_t(samples[k])) * BlockSize, '\0');
        std::copy(prefix.begin(), prefix.end(), record.begin());
        // Sample bytes go from byte 4 of each record on, as i * 7 + k + 1. Voice k gets a sequence
        // of its own, so a record read from the wrong place fails the byte-for-byte comparison.
        for (int32_t i = 0; i < samples[k]; ++i) record[4 + i] = char(i * 7 + k + 1);
        bytes += record;
        // The next record starts where this one's whole blocks end. For example, 100 samples take
        // RecordBlocks(100) blocks after the previous record's last block.
        next += uint32_t(image::RecordBlocks(uint64_t(samples[k])));
        // `bytes += record` may reallocate the string, so the directory pointer is taken again
        // before the next entry is written through it.
        dir = reinterpret_cast<uint8_t*>(bytes.data());
    }
    return bytes;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Progress observer that asks to cancel once the last reported position reaches `bytes`. It also
// keeps the announced maximum, so a test can check what the reader meant to read. UINT64_MAX never
// cancels.
class CancelAt : public platform::JobProgress {
public:
    explicit CancelAt(uint64_t bytes) : bytes_(bytes) {}
    uint64_t max = 0;
    void setProgressMax(uint64_t m) override { max = m; }
    void setProgress(uint64_t p) override { position_ = p; }
    bool cancelRequested() override { return position_ >= bytes_; }

private:
    uint64_t bytes_, position_ = 0;
};

class ReaderTest : public ::testing::Test {
public:
    // Each test gets a scratch folder named after it, emptied and recreated so files from an
    // earlier run cannot pass for output of this one.
    ReaderTest() : dir(testing::ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        card.name = "sdb";
        card.path = "/dev/sdb";
        card.sectors = 40960;  // 20 MiB
        card.removable = true;
        card.transport = "usb";
        card.serial = "1";
        devices.devices = {card};
        // The fake serves reads of `sdb` from this file in the scratch folder.
        devices.backingFiles["sdb"] = (dir / "sdb").string();
    }
    ~ReaderTest() override { std::filesystem::remove_all(dir); }

    // The card holds the image, then old data up to its end.
    void cardHolds(const std::string& image) {
        std::string bytes = image;
        // Everything past the image is filled with 'x' up to the card's full size. A reader that
        // went past the image would pull those bytes in, and the file would no longer equal the
        // image.
        bytes.resize(card.sectors * BlockSize, 'x');
        std::ofstream(devices.backingFiles["sdb"], std::ios::binary) << bytes;
    }
    // Output path; the refusal and cancel tests check that nothing is left under it or beside it.
    std::string out() const { return (dir / "read.bix").string(); }

    std::filesystem::path dir;
    platform::BlockDevice card;
    FakeBlockDevices devices;
};

TEST_F(ReaderTest, ReadsOnlyTheImageAndNeverOpensTheCardForWriting) {
    // Two chunks of reading and a bit: 6 MiB of voices.
    const std::string image = imageOf({3 << 20, 100, 3 << 20});
    // The voices of 3 MiB, 100 and 3 MiB samples make an image about 6 MiB long on a 20 MiB card.
    // The read must stop at the image's own end, not the card's.
    cardHolds(image);
    // A limit of UINT64_MAX means the read is never cancelled.
    CancelAt progress(UINT64_MAX);
    const CardReadResult r = CardReader(devices).ReadImage(card, out(), &progress);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, image.size());
    EXPECT_EQ(progress.max, image.size());
    EXPECT_EQ(r.contents.voiceCount, 3u);
    EXPECT_TRUE(readAll(out()) == image);
    // `open sdb` is the event for opening to write, and it must never appear. The card is looked
    // at exactly once.
    for (const std::string& e : devices.events) EXPECT_NE(e, "open sdb") << "opened for writing";
    EXPECT_EQ(std::count(devices.events.begin(), devices.events.end(), "look sdb"), 1);
}

// Each case starts from a fresh fake with the same devices and backing files, so a change made for
// one case cannot leak into the next. `listed` is the copy the caller believes it chose.
TEST_F(ReaderTest, RefusalsLeaveNoFile) {
    struct Case {
        const char* what;
        std::function<void(FakeBlockDevices&, platform::BlockDevice&)> change;
        std::string image;
        std::string error;
    };
    const std::string good = imageOf({1000, 2000});
    // The serial changed, the list emptied and a mount on `/` each make the card unavailable. A
    // look refused for rights asks for the `disk` group or udisks2. A 512-byte zero start means no
    // image. For the last case both the fake and the listed copy shrink to 66 sectors, so they
    // still agree and only record 2 lies past the end.
    const Case cases[] = {
        {"card gone", [](auto& d, auto&) { d.devices.clear(); }, good, "Устройство недоступно"},
        {"another card in the reader", [](auto& d, auto&) { d.devices[0].serial = "2"; }, good,
         "Устройство недоступно"},
        {"no longer offered", [](auto& d, auto&) { d.devices[0].mounts = {{"sdb1", "/"}}; }, good,
         "Устройство недоступно"},
        {"no rights", [](auto& d, auto&) { d.lookErrors["sdb"] = platform::OpenError::NotPermitted; }, good,
         "Нет прав на чтение устройства /dev/sdb. Добавьте пользователя в группу disk или установите "
         "службу udisks2, которая запросит пароль для чтения карты."},
        {"blank card", [](auto&, auto&) {}, std::string(512, '\0'), "На карте нет образа"},
        {"records past the card", [](auto& d, auto& c) { d.devices[0].sectors = c.sectors = 66; }, good,
         "Образ повреждён: запись 2 выходит за конец карты"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBlockDevices fresh;
        fresh.devices = devices.devices;
        fresh.backingFiles = devices.backingFiles;
        platform::BlockDevice listed = card;
        // The card is written before `change` runs, because the blank-card case needs only its
        // content to differ.
        cardHolds(c.image);
        c.change(fresh, listed);
        const CardReadResult r = CardReader(fresh).ReadImage(listed, out());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        // A refusal must not leave a partly written output file behind.
        EXPECT_FALSE(std::filesystem::exists(out()));
    }
}

TEST_F(ReaderTest, CancelledReadLeavesNoFile) {
    // Stopped on the way, and stopped during a small card's only chunk:
    // the cancel that comes before the file takes its name counts too.
    const std::string big = imageOf({6 << 20}), small = imageOf({1000});
    // The big image is cancelled at position 1, after its first chunk. The small one is cancelled
    // when the position reaches its whole size, at the end of its only chunk. Even that late
    // cancel must leave no file.
    for (const auto& [image, cancelAt] : {std::pair{big, uint64_t{1}}, std::pair{small, uint64_t(small.size())}}) {
        SCOPED_TRACE(image.size());
        cardHolds(image);
        CancelAt progress(cancelAt);
        const CardReadResult r = CardReader(devices).ReadImage(card, out(), &progress);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.error, "Чтение прервано");
        // Only the card's backing file may remain in the scratch folder, so neither the output nor
        // any temporary file survives.
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename(), "sdb") << "left behind";
    }
}

}  // namespace
}  // namespace loader::card
