// The writer with files standing in for cards: the copy, its questions and
// errors, the flush and the read-back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <cstdlib>
#include <tuple>
#include <filesystem>
#include <fstream>

#include "loader/card/card_discovery.h"
#include "loader/card/card_writer.h"
#include "loader/card/tests/card_images.h"
#include "loader/card/tests/fake_sysroot.h"
#include "loader/card/tests/fuse_card.h"
#include "platform/testing/fake_block_devices.h"
#include "platform/testing/scripted_message_box.h"

namespace loader::card {
namespace {

using platform::testing::FakeBlockDevices;
using platform::testing::ScriptedMessageBox;

// Reads the whole file as bytes; a file that cannot be opened reads as an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records the bar; cancels when told to at the n-th move.
class RecordingObserver : public WriteObserver {
public:
    // Every position passed to setProgress, in order, including resets to 0.
    std::vector<uint64_t> positions;
    uint64_t max = 0;
    // -1 never cancels. A value n ≥ 0 cancels once n positions have been recorded, so 0 cancels
    // before any move.
    int cancelAfterMoves = -1;
    // Each show (true) and hide (false) of the busy panel, in order.
    std::vector<bool> busy;
    void setProgressMax(uint64_t m) override { max = m; }
    void setProgress(uint64_t p) override { positions.push_back(p); }
    bool cancelRequested() override { return cancelAfterMoves >= 0 && int(positions.size()) >= cancelAfterMoves; }
    void showBusyPanel(bool visible) override { busy.push_back(visible); }
};

class WriterTest : public ::testing::Test {
public:
    // The scratch folder is per test. The card reports 4096000 sectors, which is 2000 Мбайт at
    // 2048 sectors each. The device number is the one a later look must find again.
    WriterTest() : dir(testing::ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        card.name = "sdb";
        card.path = "/dev/sdb";
        card.sectors = 4096000;
        card.removable = true;
        card.transport = "usb";
        card.vendor = "Generic";
        card.model = "SD";
        card.serial = "1";
        card.devNumber = "8:16";
        devices.devices = {card};
        devices.backingFiles["sdb"] = cardFile();
        // Creates the card's backing file empty; writes onto the card grow it.
        std::ofstream(cardFile(), std::ios::binary);
    }
    ~WriterTest() override { std::filesystem::remove_all(dir); }

    std::string cardFile() const { return (dir / "card").string(); }
    // Bytes of `bytes` bytes starting with the magic, and nothing more of an
    // image: what the copy takes as it comes.
    std::string rawImage(std::size_t bytes) {
        std::string data(bytes, '\0');
        // Filler that differs byte by byte and, through i / 512, from sector to sector, so a
        // misplaced sector shows in the comparison.
        for (std::size_t i = 0; i < bytes; ++i) data[i] = char(i * 7 + i / 512);
        // Puts the "TRVL" mark in the first four bytes, or in fewer for a shorter file:
        // rawImage(3) holds only "TRV".
        data.replace(0, std::min<std::size_t>(4, bytes), std::string("TRVL").substr(0, std::min<std::size_t>(4, bytes)));
        return file("raw.bix", data);
    }
    // A whole card image of at least `bytes` bytes.
    std::string image(std::size_t bytes) { return file("card.bix", testing::CardImageOfSize(bytes)); }
    std::string file(const std::string& name, const std::string& data) {
        const auto path = (dir / name).string();
        // The file is truncated, so reusing a name such as `card` or `bad.bix` replaces its old
        // content.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
        return path;
    }
    // The card held open for writing, as the writer holds it.
    CopyResult copy(const std::string& path) {
        // Opens the card straight through the fake and runs only the copy, with no look, questions
        // or checks. The open is assumed to succeed, since `disk` is dereferenced unchecked.
        platform::OpenError error{};
        const auto disk = devices.openForWriting(card, &error, nullptr);
        CardWriter writer(devices, box, &observer);
        writer.verify = verify;
        return writer.CopyImageToDisk(path, *disk);
    }
    bool write(const std::string& path) {
        CardWriter writer(devices, box, &observer);
        writer.verify = verify;
        return writer.WriteImageToCard(path, card);
    }
    // What a complete write says, read back or not.
    std::string done() const { return verify ? kCardWrittenVerified : kCardWritten; }
    // Texts of all boxes shown so far, in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& b : box.shown) out.push_back(b.text);
        return out;
    }
    // Counts events equal to `event` exactly, so "write 16384" does not count "write 512".
    long count(const std::string& event) const {
        return std::count(devices.events.begin(), devices.events.end(), event);
    }
    // `open sdb` is the event for the card opened to write.
    bool opened() const { return count("open sdb") > 0; }

    std::filesystem::path dir;
    platform::BlockDevice card;
    FakeBlockDevices devices;
    ScriptedMessageBox box;
    RecordingObserver observer;
    bool verify = true;
};

// The bar's words: percent, then speed with a decimal comma and time left.
TEST(ProgressFigures, SpeedWithACommaAndTimeLeft) {
    // Positions are 16384-byte chunks, and speed is in millions of bytes. 768 chunks in 1 s is
    // 12582912 B/s, shown as 12,6. The 232 chunks left at 768 a second show as 0:00, and 900 left
    // at 10 a second as 1:30. The percent is cut, not rounded: 76.8 shows as 76.
    EXPECT_EQ(ProgressFigures(0, 10, 1.0), "0%");
    EXPECT_EQ(ProgressFigures(5, 10, 0.1), "50%");  // too soon to tell a speed
    EXPECT_EQ(ProgressFigures(5, 10, 1.0), "50%, 0,1 МБ/с, осталось 0:01");
    EXPECT_EQ(ProgressFigures(768, 1000, 1.0), "76%, 12,6 МБ/с, осталось 0:00");
    EXPECT_EQ(ProgressFigures(100, 1000, 10.0), "10%, 0,2 МБ/с, осталось 1:30");
}

// 33 sectors are 16896 bytes: one full 16384-byte chunk (32 sectors) and one 512-byte sector. The
// bar's maximum is 2 chunks, and it moves from 0 to 2.
TEST_F(WriterTest, ImageOf33SectorsIsCopiedInTwoChunks) {
    verify = false;
    const auto raw = rawImage(33 * 512);
    EXPECT_EQ(copy(raw).sectors, 33u);
    EXPECT_EQ(observer.max, 2u);
    EXPECT_EQ(observer.positions, (std::vector<uint64_t>{0, 2}));
    EXPECT_EQ(count("write 16384"), 1);
    EXPECT_EQ(count("write 512"), 1);
    EXPECT_EQ(readAll(cardFile()), readAll(raw));

    // The smallest whole image, 65 sectors, through the whole write, onto
    // an empty card.
    file("card", "");
    observer.positions.clear();
    devices.events.clear();
    // 65 sectors are 33280 bytes, which is two full chunks and one sector, so the bar's maximum is
    // 3.
    const auto path = image(0);
    ASSERT_EQ(readAll(path).size(), 65u * 512);
    EXPECT_TRUE(write(path));
    EXPECT_EQ(observer.max, 3u);
    EXPECT_EQ(observer.positions, (std::vector<uint64_t>{0, 3, 0}));  // the last: the bar reset
    EXPECT_EQ(count("write 16384"), 2);
    EXPECT_EQ(count("write 512"), 1);
    EXPECT_EQ(readAll(cardFile()).substr(0, 65 * 512), readAll(path));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, done());
    EXPECT_EQ(box.shown[0].caption, "");
    EXPECT_EQ(box.shown[0].icon, platform::Icon::Information);
    EXPECT_EQ(observer.busy, (std::vector<bool>{true, false}));
    // Whatever the outcome, the system is told to read the card's partitions afresh as the last
    // step.
    EXPECT_EQ(devices.events.back(), "reread");
}

TEST_F(WriterTest, LastPartialChunkIsPaddedToAWholeSectorWithFF) {
    // 16484 bytes are one chunk plus 100 bytes. The tail is written as one 512-byte sector, and
    // its last 412 bytes must be 0xFF.
    const auto path = rawImage(16384 + 100);
    EXPECT_EQ(copy(path).error, "");
    const std::string written = readAll(cardFile());
    ASSERT_EQ(written.size(), 16384u + 512);
    EXPECT_EQ(written.substr(0, 16484), readAll(path));
    EXPECT_EQ(written.substr(16484), std::string(412, '\xFF'));
}

// Card size in Мб is sectors / 2048. The boundary cases show that 100 through 2048 Мб are taken
// without asking, while 99 and 2049 ask.
TEST_F(WriterTest, UnusualSizesAsk) {
    const auto path = image(1024);
    const std::pair<uint64_t, bool> cases[] = {{99, true}, {100, false}, {2048, false}, {2049, true}};
    for (const auto& [mb, asks] : cases) {
        box.shown.clear();
        devices.events.clear();
        card.sectors = mb * 2048;
        devices.devices = {card};
        // Empties the card, so leftover content from the previous round cannot raise a question of
        // its own.
        file("card", "");
        // Cancel answers the size question, and the card must then stay unopened.
        box.answers = {platform::IDCANCEL};
        write(path);
        const bool asked = !box.shown.empty() && box.shown[0].text == "Нестандартный объем памяти: " +
                                                                          std::to_string(mb) + " Мб\nКарта: Generic SD, " +
                                                                          std::to_string(mb) + " Мбайт\nВсё, что есть на карте, будет стёрто.";
        EXPECT_EQ(asked, asks) << mb;
        if (asked) {
            EXPECT_EQ(box.shown[0].buttons, platform::Buttons::OkCancel);
            EXPECT_EQ(box.shown[0].caption, "Предупреждение");
            EXPECT_TRUE(box.shown[0].safeDefault);
        }
        EXPECT_EQ(opened(), !asks) << mb;  // Cancel writes nothing
    }
}

// A mounted partition whose mount point holds files is asked about. Answering No must leave it
// both mounted and unopened.
TEST_F(WriterTest, FilesOnTheCardAskAndNoWritesNothing) {
    card.mounts = {{"sdb1", "/media/user/CARD"}};
    devices.devices = {card};
    devices.mountPointsWithFiles = {"/media/user/CARD"};
    const auto path = image(1024);
    box.answers = {platform::IDNO};
    EXPECT_FALSE(write(path));
    EXPECT_EQ(texts(), std::vector<std::string>{"Устройство sdb содержит файлы на диске /media/user/CARD:\n Продолжить?\n"
                                                "Карта: Generic SD, 2000 Мбайт\nВсё, что есть на карте, будет стёрто."});
    EXPECT_TRUE(box.shown[0].safeDefault);
    EXPECT_FALSE(opened());
    EXPECT_EQ(count("unmount /media/user/CARD"), 0);

    box.shown.clear();
    box.answers = {platform::IDYES};
    EXPECT_TRUE(write(path));
    // Unmounted before the card is opened, so nothing writes over the image.
    const auto unmounted = std::find(devices.events.begin(), devices.events.end(), "unmount /media/user/CARD");
    const auto open = std::find(devices.events.begin(), devices.events.end(), "open sdb");
    // Both iterators point into the same event list, so less-than means earlier. The unmount must
    // come before the open.
    EXPECT_LT(unmounted, open);
    EXPECT_EQ(box.shown.back().text, done());
}

TEST_F(WriterTest, NothingIsAskedBeforeTheCardIsKnownAndTheImageFits) {
    // An unusual size and files on the card, and yet the image does not fit
    // or the card is locked: the user hears that, not a question.
    card.sectors = 99 * 2048;
    card.mounts = {{"sdb1", "/media/user/CARD"}};
    devices.mountPointsWithFiles = {"/media/user/CARD"};
    const std::tuple<const char*, std::size_t, std::function<void()>> stops[] = {
        {"Образ (100 Мб) больше карты (99 Мб)", 100 << 20, [] {}},
        {"Карта защищена от записи", 1024, [this] { devices.readOnlyWhenOpen = {"sdb"}; }},
    };
    for (const auto& [message, imageBytes, arrange] : stops) {
        devices.devices = {card};
        box.shown.clear();
        // The second entry leaves the card read-only once opened; it is cleared before the full
        // run below.
        arrange();
        EXPECT_FALSE(write(image(imageBytes)));
        EXPECT_EQ(texts(), std::vector<std::string>{message});
    }
    // With everything in order the card is looked at first, then the two
    // questions come; only then is it opened for writing.
    devices.readOnlyWhenOpen.clear();
    devices.events.clear();
    box.shown.clear();
    // The first answer is for the files question, the second for the size question.
    box.answers = {platform::IDYES, platform::IDOK};
    std::vector<std::vector<std::string>> eventsAtQuestions;
    // Boxes with a safe default are the questions; a copy of the event list is kept at each.
    box.onShow = [&](const platform::testing::ShownBox& shown) {
        if (shown.safeDefault) eventsAtQuestions.push_back(devices.events);
    };
    EXPECT_TRUE(write(image(1024)));
    // Three boxes: the files question, the size question, then the result.
    ASSERT_EQ(box.shown.size(), 3u);
    // `rfind(x, 0) == 0` tests that the text starts with x.
    EXPECT_EQ(box.shown[1].text.rfind("Нестандартный объем памяти: 99 Мб", 0), 0u);
    EXPECT_EQ(devices.events[1], "look sdb");
    EXPECT_EQ(count("open sdb"), 1);
    // Nothing was done to the card from the look until both were answered:
    // it was only read.
    ASSERT_EQ(eventsAtQuestions.size(), 2u);
    for (const auto& events : eventsAtQuestions) {
        const auto look = std::find(events.begin(), events.end(), "look sdb");
        ASSERT_NE(look, events.end());
        // After the look, up to each question, only reads may have happened: no unmount, no open,
        // no write.
        EXPECT_TRUE(std::all_of(look + 1, events.end(), [](const std::string& e) { return e.rfind("read ", 0) == 0; }))
            << ::testing::PrintToString(events);
    }
}

// Makes a filesystem or partition table in a file, with the system's tools.
bool run(const std::string& command) { return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0; }

// Needs the system's mkfs and sfdisk tools, and skips without them. Each case answers No, so a
// case that asks must leave the card unopened.
TEST_F(WriterTest, FilesystemsThatAreNotMountedAreAskedAbout) {
    if (!run("command -v mkfs.vfat && command -v mkfs.ext4 && command -v sfdisk"))
        GTEST_SKIP() << "mkfs.vfat, mkfs.ext4 or sfdisk missing (dosfstools, e2fsprogs, fdisk)";
    const std::string file = cardFile();
    // DOS table with partition 1 at sector 2048 for 16384 sectors (8 MiB) and partition 2 from
    // sector 18432 to the end. The ext4 filesystems are made at 18432 × 512 bytes, so they land in
    // partition 2.
    const std::string twoPartitions =
        "printf 'label: dos\\nstart=2048, size=16384, type=c\\nstart=18432, type=83\\n' | sfdisk -q " + file;
    struct Case {
        const char* what;
        std::string make;  // shell commands making the card
        std::string question;  // empty: written without one
        std::vector<platform::MountedFilesystem> mounts = {};
    };
    // A whole-disk filesystem is named without a partition and a label only when it has one.
    // Several are counted past the first. A mounted partition is left to the files check, so its
    // unmounted neighbour is named. A table alone asks too, while a mere "TRVL" mark or nothing
    // asks nothing.
    const Case cases[] = {
        {"labelled filesystem on the whole card", "mkfs.vfat -n FOTO " + file,
         "Устройство sdb содержит файловую систему vfat «FOTO»\n Продолжить?"},
        {"filesystem without a label", "mkfs.vfat " + file, "Устройство sdb содержит файловую систему vfat\n Продолжить?"},
        {"filesystem on a partition",
         twoPartitions + " && mkfs.ext4 -q -L ФОТО -E offset=" + std::to_string(18432 * 512) + " " + file + " 3M",
         "Устройство sdb содержит файловую систему ext4 «ФОТО» на разделе sdb2\n Продолжить?"},
        {"several, the first by partition",
         twoPartitions + " && mkfs.vfat -n FOTO --offset 2048 " + file + " 8192 && mkfs.ext4 -q -E offset=" +
             std::to_string(18432 * 512) + " " + file + " 3M",
         "Устройство sdb содержит файловую систему vfat «FOTO» на разделе sdb1 и ещё 1\n Продолжить?"},
        {"the mounted one is asked about by its files",
         twoPartitions + " && mkfs.vfat -n FOTO --offset 2048 " + file + " 8192 && mkfs.ext4 -q -E offset=" +
             std::to_string(18432 * 512) + " " + file + " 3M",
         "Устройство sdb содержит файловую систему ext4 на разделе sdb2\n Продолжить?",
         {{"sdb1", "/media/user/FOTO"}}},
        {"partition table alone", twoPartitions, "Устройство sdb содержит таблицу разделов\n Продолжить?"},
        {"an image without voices", "printf TRVL | dd of=" + file + " conv=notrunc", ""},
        {"nothing on it", "true", ""},
    };
    const auto path = image(4096);
    for (const auto& c : cases) {
        std::filesystem::remove(file);
        // A fresh 12 MB card file for each case, before its commands run.
        ASSERT_TRUE(run("truncate -s 12M " + file + " && " + c.make)) << c.what;
        card.mounts = c.mounts;
        devices.devices = {card};
        box.shown.clear();
        box.answers = {platform::IDNO};
        devices.events.clear();
        const bool written = write(path);
        if (c.question.empty()) {
            EXPECT_TRUE(written) << c.what;
            EXPECT_EQ(texts(), std::vector<std::string>{done()}) << c.what;
            continue;
        }
        EXPECT_FALSE(written) << c.what;
        ASSERT_EQ(box.shown.size(), 1u) << c.what;
        EXPECT_EQ(box.shown[0].text, c.question + "\nКарта: Generic SD, 2000 Мбайт\nВсё, что есть на карте, будет стёрто.") << c.what;
        EXPECT_EQ(box.shown[0].buttons, platform::Buttons::YesNo) << c.what;
        EXPECT_TRUE(box.shown[0].safeDefault) << c.what;
        EXPECT_EQ(count("open sdb"), 0) << c.what;
    }
    // Partitions of devices whose names end in a digit take a `p` before the number.
    EXPECT_EQ(PartitionName("mmcblk0", 1), "mmcblk0p1");
}

TEST_F(WriterTest, ContentLookedAtOnceHeldWhereItCouldNotBeBefore) {
    // Only udisks2 could open the card, and it would have asked for a
    // password: the card is looked at once it is held, before a byte goes.
    if (!run("command -v mkfs.vfat")) GTEST_SKIP() << "mkfs.vfat missing (dosfstools)";
    ASSERT_TRUE(run("truncate -s 4M " + cardFile() + " && mkfs.vfat -n FOTO " + cardFile()));
    // The look before the questions is refused. The content is then looked at through the open
    // write handle, and the question comes with nothing written: one open, no data write.
    devices.lookErrors["sdb"] = platform::OpenError::NotPermitted;
    box.answers = {platform::IDNO};
    EXPECT_FALSE(write(image(4096)));
    EXPECT_EQ(texts(), std::vector<std::string>{"Устройство sdb содержит файловую систему vfat «FOTO»\n Продолжить?\n"
                                                "Карта: Generic SD, 2000 Мбайт\nВсё, что есть на карте, будет стёрто."});
    EXPECT_EQ(count("open sdb"), 1);
    EXPECT_EQ(count("write 4096"), 0);
}

// Both with and without read-back, a change to the image during the copy must end in the "image
// changed" box alone. The write still returns true.
TEST_F(WriterTest, ImageChangedDuringTheWriteIsNeverDone) {
    for (const bool check : {true, false}) {
        verify = check;
        const auto path = image(40 * 16384);
        // Made long ago, so that any write into it shows in its time.
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        // Sets the image's access and change times to 1000000000 s since the epoch. A write during
        // the copy then moves its time visibly.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
        file("card", "");
        int writes = 0;
        devices.beforeWrite = [&] {
            // On the fifth chunk write, four bytes at 600000 are overwritten. That is inside the
            // 655360-byte image but past the 5 × 16384 = 81920 bytes copied so far.
            if (++writes != 5) return;
            const int fd = ::open(path.c_str(), O_WRONLY);
            ASSERT_EQ(::pwrite(fd, "XXXX", 4, 600000), 4);  // past what was copied so far
            ::close(fd);
        };
        box.shown.clear();
        EXPECT_TRUE(write(path));
        EXPECT_EQ(texts(), std::vector<std::string>{"Образ изменился во время записи"}) << "verify " << check;
    }
    // Emptied after it was checked: no empty reason, no "Готово".
    devices.beforeWrite = nullptr;
    file("card", "");
    const auto path = image(4096);
    // The image is emptied after its checks, just before the card is opened. The writer must
    // report a bad file, not completion, and write nothing.
    devices.beforeOpen = [&] { std::filesystem::resize_file(path, 0); };
    box.shown.clear();
    write(path);
    EXPECT_EQ(texts(), std::vector<std::string>{"Файл неправильный"});
    EXPECT_EQ(count("write 4096"), 0);
}

// A mount point that cannot be released stops the write before the open, and the message names
// both the partition and the mount point.
TEST_F(WriterTest, BusyPartitionStopsTheWriteNamingIt) {
    card.mounts = {{"sdb1", "/media/user/CARD"}};
    devices.devices = {card};
    devices.busyMountPoints = {"/media/user/CARD"};
    EXPECT_FALSE(write(image(1024)));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_NE(box.shown[0].text.find("/dev/sdb1 (/media/user/CARD)"), std::string::npos) << box.shown[0].text;
    EXPECT_FALSE(opened());
}

// Each case restores devices, errors and events first and the card's size last, so cases stay
// independent.
TEST_F(WriterTest, RefusalsBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        std::function<void(WriterTest&)> arrange;
        std::string message;
    };
    const Case cases[] = {
        {"write-protected", [](WriterTest& t) { t.devices.devices[0].readOnly = true; }, "Карта защищена от записи"},
        {"card gone", [](WriterTest& t) { t.devices.devices.clear(); }, "Устройство недоступно"},
        {"another card now", [](WriterTest& t) { t.devices.devices[0].serial = "2"; }, "Устройство недоступно"},
        {"open refused", [](WriterTest& t) { t.devices.openErrors["sdb"] = platform::OpenError::Busy; },
         "Устройство недоступно"},
        {"read-only on open", [](WriterTest& t) { t.devices.openErrors["sdb"] = platform::OpenError::ReadOnly; },
         "Карта защищена от записи"},
        {"kernel keeps it read-only", [](WriterTest& t) { t.devices.readOnlyWhenOpen = {"sdb"}; },
         "Карта защищена от записи"},
        {"look finds another device",
         [](WriterTest& t) { t.devices.lookErrors["sdb"] = platform::OpenError::NotTheDevice; },
         "Устройство недоступно\nrefused by the test"},
        {"opened is another device",
         [](WriterTest& t) { t.devices.openErrors["sdb"] = platform::OpenError::NotTheDevice; },
         "Устройство недоступно\nrefused by the test"},
        {"another device number now", [](WriterTest& t) { t.devices.devices[0].devNumber = "8:32"; },
         "Устройство недоступно"},
        // Sizes of images round up, of cards down: never "1 Мб larger than 1 Мб".
        {"image larger than the card", [](WriterTest& t) { t.devices.devices[0].sectors = t.card.sectors = 1; },
         "Образ (2 Мб) больше карты (0 Мб)"},
        {"image a sector larger", [](WriterTest& t) { t.devices.devices[0].sectors = t.card.sectors = 2049; },
         "Образ (2 Мб) больше карты (1 Мб)"},
    };
    // An image of at least 1 MiB + 1 KiB. With 1 and 2049 sectors the card is small enough to trip
    // both the size question (answered OK) and the fit check.
    const auto path = image(2048 * 512 + 1024);
    for (const auto& c : cases) {
        devices.devices = {card};
        devices.openErrors.clear();
        devices.lookErrors.clear();
        devices.readOnlyWhenOpen.clear();
        devices.events.clear();
        box.shown.clear();
        box.answers = {platform::IDOK};  // the size question, where asked
        c.arrange(*this);
        CardWriter writer(devices, box, &observer);
        writer.WriteImageToCard(path, card);
        // No event starting with "write" may occur in any refusal.
        EXPECT_EQ(std::count_if(devices.events.begin(), devices.events.end(),
                                [](const std::string& e) { return e.rfind("write", 0) == 0; }),
                  0)
            << c.what;
        ASSERT_FALSE(box.shown.empty()) << c.what;
        EXPECT_EQ(box.shown.back().text, c.message) << c.what;
        EXPECT_EQ(box.shown.back().caption, "Ошибка") << c.what;
        // `failure()` holds the same text as the last box.
        EXPECT_EQ(writer.failure(), c.message) << c.what;
        card.sectors = 4096000;
    }
}

TEST_F(WriterTest, NoCardChosenIsUnavailable) {
    CardWriter writer(devices, box, &observer);
    // With no card chosen, the write ends as unavailable.
    EXPECT_FALSE(writer.WriteImageToCard(image(1024), std::nullopt));
    EXPECT_EQ(texts(), std::vector<std::string>{"Устройство недоступно"});
}

TEST_F(WriterTest, UserWithoutRightsIsToldWhatToDo) {
    devices.openErrors["sdb"] = platform::OpenError::NotPermitted;
    EXPECT_FALSE(write(image(1024)));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_NE(box.shown[0].text.find("Нет прав на запись в устройство /dev/sdb"), std::string::npos);
    EXPECT_NE(box.shown[0].text.find("udisks2"), std::string::npos);
}

TEST_F(WriterTest, CardSwappedWhileTheQuestionsWereOpenIsNotWritten) {
    // Between the questions and the open, the listed card turns into one of 8192000 sectors. The
    // open must notice and write nothing.
    devices.beforeOpen = [this] { devices.devices[0].sectors = 8192000; };
    EXPECT_FALSE(write(image(1024)));
    EXPECT_EQ(texts(), std::vector<std::string>{"Устройство недоступно"});
    EXPECT_EQ(count("write 1024"), 0);
}

TEST_F(WriterTest, WriteErrorStopsWithoutDone) {
    // Writes to /dev/full fail with no space left. The first chunk stops the copy, yet the call is
    // still expected to return true.
    devices.backingFiles["sdb"] = "/dev/full";
    EXPECT_TRUE(write(image(3 * 16384)));
    EXPECT_EQ(texts(), std::vector<std::string>{"Ошибка записи в устройство"});
    EXPECT_EQ(count("write 16384"), 1);  // stopped at the first failing chunk
    EXPECT_EQ(devices.events.back(), "reread");  // the system still reads the card afresh
}

TEST_F(WriterTest, DoneComesOnlyAfterTheDataWasFlushedAndReadBack) {
    const auto path = image(40000);
    // Runs when the box with the completion text appears, so the order is checked at that moment.
    // Any data write after the sync would break it.
    box.onShow = [this](const platform::testing::ShownBox& shown) {
        if (shown.text != done()) return;
        const auto lastWrite = std::find_if(devices.events.rbegin(), devices.events.rend(),
                                            [](const std::string& e) { return e.rfind("write", 0) == 0; });
        const auto lastSync = std::find(devices.events.rbegin(), devices.events.rend(), "sync");
        const auto lastRead = std::find_if(devices.events.rbegin(), devices.events.rend(),
                                           [](const std::string& e) { return e.rfind("read ", 0) == 0; });
        EXPECT_LT(lastSync, lastWrite);  // reverse iterators: the sync came after the last write
        EXPECT_LT(lastRead, lastSync);   // and the read-back after the sync
    };
    EXPECT_TRUE(write(path));
    EXPECT_EQ(texts(), std::vector<std::string>{done()});
}

TEST_F(WriterTest, DataIsFlushedAtLeastEvery8MiB) {
    verify = false;
    // 20 MiB without read-back syncs three times.
    EXPECT_TRUE(write(image(20 << 20)));
    EXPECT_EQ(count("sync"), 3);  // after 8 MiB, after 16 MiB, at the end
}

// The bar counts bytes the card has acknowledged: never more than the last
// flush that ended covered.
TEST_F(WriterTest, BarShowsOnlyWhatWasFlushed) {
    // Fails the test if, during the copy phase, the bar shows more chunks than the last finished
    // flush covered.
    struct Checking : RecordingObserver {
        // Shared between the afterSync hook, which writes it, and setProgress, which reads it.
        std::atomic<uint64_t>* flushed = nullptr;
        std::vector<std::pair<uint64_t, uint64_t>> ahead;  // position, flushed bytes
        bool copying = true;
        void startPhase(int phase) override {
            // Only copy-phase positions are compared; a later phase counts from 0 again.
            copying = phase == int(WritePhase::Copy);
            RecordingObserver::startPhase(phase);
        }
        void setProgress(uint64_t p) override {
            // Position p chunks is p × kChunkBytes bytes, which must not exceed the bytes flushed.
            if (copying && p * kChunkBytes > flushed->load()) ahead.emplace_back(p, flushed->load());
            RecordingObserver::setProgress(p);
        }
    };
    std::atomic<uint64_t> flushed{0};
    Checking checking;
    checking.flushed = &flushed;
    devices.beforeWrite = nullptr;
    // A flush that ended covered at most what the file held by then.
    devices.afterSync = [&] { flushed = std::filesystem::file_size(cardFile()); };
    const auto path = image(20 << 20);
    CardWriter writer(devices, box, &checking);
    writer.verify = false;
    EXPECT_TRUE(writer.WriteImageToCard(path, card));
    EXPECT_EQ(texts(), std::vector<std::string>{kCardWritten});
    EXPECT_TRUE(checking.ahead.empty()) << checking.ahead.front().first << " chunks shown, "
                                        << checking.ahead.front().second << " bytes flushed";
    EXPECT_GT(checking.positions.size(), 2u);  // it moved on the way, not only at the end
}

// On a slow card the bar does not run ahead of the card: it is nearly full
// at most 2 s before "Готово".
TEST_F(WriterTest, SlowCardShowsFullOnlyShortlyBeforeDone) {
    constexpr uint64_t kBytes = 20ull << 20;
    std::string why;
    // Each write the card takes lasts 30 ms: about 4 MiB/s.
    auto slow = testing::FuseCard::Start(dir / "slow", kBytes, 0, "slow", &why, 0.03);
    if (!slow) GTEST_SKIP() << why;
    card.sectors = kBytes / 512;
    devices.devices[0].sectors = card.sectors;
    devices.backingFiles["sdb"] = slow->loop->path;
    struct Timing : RecordingObserver {
        std::optional<std::chrono::steady_clock::time_point> nearlyFull;
        void setProgress(uint64_t p) override {
            // Notes the first time the bar reaches 95%, that is p × 20 ≥ max × 19. The `max` check
            // keeps a position before any maximum from counting.
            if (!nearlyFull && max && p * 20 >= max * 19) nearlyFull = std::chrono::steady_clock::now();
            RecordingObserver::setProgress(p);
        }
    } timing;
    std::optional<std::chrono::steady_clock::time_point> done;
    box.onShow = [&](const platform::testing::ShownBox& shown) {
        if (shown.text == kCardWritten) done = std::chrono::steady_clock::now();
    };
    CardWriter writer(devices, box, &timing);
    writer.verify = false;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(writer.WriteImageToCard(image(16 << 20), card));
    ASSERT_TRUE(done && timing.nearlyFull) << ::testing::PrintToString(texts());
    // From 95% to "Готово" may take at most 2 s. The whole duration is printed on failure.
    EXPECT_LE(std::chrono::duration<double>(*done - *timing.nearlyFull).count(), 2.0)
        << "the whole write took " << std::chrono::duration<double>(*done - start).count() << " s";
}

TEST_F(WriterTest, ReadBackThatDiffersInOneByteIsAVerifyError) {
    const auto path = image(40000);
    // After the sync, one byte at 20001 is flipped, past the first chunk and still inside the
    // directory. The read-back must report it, at offset 0 Мбайт because 20001 bytes fall short of
    // 1 MiB.
    devices.afterSync = [this] {
        const int fd = ::open(cardFile().c_str(), O_WRONLY);
        const char bad = 0x55;
        ASSERT_EQ(::pwrite(fd, &bad, 1, 20001), 1);
        ::close(fd);
    };
    EXPECT_TRUE(write(path));
    EXPECT_EQ(texts(), std::vector<std::string>{"Проверка не прошла: каталог на карте отличается, смещение 0 Мбайт"});
}

// A failed read-back names what of the image the first difference lies in,
// from the image's own directory.
TEST_F(WriterTest, ImagePartsAreNamedFromTheDirectory) {
    // Records from block 274: voice 1 at 274, 2 at 276, 3 at 282, 4 at 287,
    // the alarm and timer sounds at 289 and 290.
    const auto path = file("voices.bix", testing::CardImageBytes(image::DeviceModel::TarvelB, {1000, 3000, 2500, 800}));
    const std::vector<std::string> names = {"ёж", "лиса", "сова", "волк"};
    const std::pair<uint64_t, const char*> cases[] = {
        {5, "заголовок каталога"},
        {2 * 16 + 3, "запись каталога: голос 2 («лиса»)"},
        {6 * 16, "запись функции 2"},
        {10 * 16 + 1, "запись каталога: звук будильника"},
        {16384 + 5, "каталог"},
        {100 * 512, "картинки устройства"},
        {256 * 512 + 7, "картинка имени: голос 1 («ёж»)"},
        {266 * 512, "картинка имени функции 2"},
        {282 * 512 + 100, "голос 3 («сова»)"},
        {287 * 512 + 4 + 800 + 10, "заполнение"},
        {289 * 512 + 50, "звук будильника"},
        {290 * 512 + 50, "звук таймера"},
    };
    for (const auto& [offset, part] : cases) EXPECT_EQ(ImagePartAt(path, offset, names), part) << offset;
    // Without the table's names, the number alone.
    EXPECT_EQ(ImagePartAt(path, 282 * 512 + 100, {}), "голос 3");
}

TEST_F(WriterTest, FailedReadBackNamesTheVoice) {
    // Writes a card with names given to the writer. The flipped byte lies inside voice 3's record,
    // so the failure message names voice 3 and its name.
    const auto path = file("voices.bix", testing::CardImageBytes(image::DeviceModel::TarvelB, {1000, 3000, 2500, 800},
                                                                 3 << 20));
    devices.afterSync = [this] {
        const int fd = ::open(cardFile().c_str(), O_WRONLY);
        const char bad = 0x55;
        // Inside voice 3's record.
        ASSERT_EQ(::pwrite(fd, &bad, 1, 282 * 512 + 100), 1);
        ::close(fd);
    };
    CardWriter writer(devices, box, &observer);
    writer.voiceNames = {"ёж", "лиса", "сова", "волк"};
    EXPECT_TRUE(writer.WriteImageToCard(path, card));
    EXPECT_EQ(texts(), std::vector<std::string>{"Проверка не прошла: голос 3 («сова») на карте отличается, "
                                                "смещение 0 Мбайт"});
}

TEST_F(WriterTest, EscStopsTheWrite) {
    // Cancels after the first bar move. Fewer than the image's 40 chunks go out, and the
    // partitions are still reread last.
    observer.cancelAfterMoves = 1;  // Esc while the first chunks go out
    EXPECT_TRUE(write(image(40 * 16384)));
    EXPECT_EQ(texts(), std::vector<std::string>{"Запись прервана: карта записана не полностью"});
    EXPECT_LT(count("write 16384"), 40);
    EXPECT_EQ(devices.events.back(), "reread");
}

TEST_F(WriterTest, ImageFileCheck) {
    // Returns the sector count rounded up, so 33 × 512 + 1 bytes gives 34. A mere "TRV", a missing
    // mark, a missing file and a folder all give 0.
    EXPECT_EQ(CheckImageFile(rawImage(3)), 0u);
    EXPECT_EQ(CheckImageFile(rawImage(33 * 512)), 33u);
    EXPECT_EQ(CheckImageFile(rawImage(33 * 512 + 1)), 34u);
    const auto noMagic = (dir / "plain.bin").string();
    std::ofstream(noMagic) << std::string(2048, 'x');
    EXPECT_EQ(CheckImageFile(noMagic), 0u);
    EXPECT_EQ(CheckImageFile((dir / "missing.bix").string()), 0u);
    EXPECT_EQ(CheckImageFile(dir.string()), 0u);
    const auto fifo = (dir / "fifo.bix").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO must be refused without opening it, since opening one to read waits for a writer.
    EXPECT_EQ(CheckImageFile(fifo), 0u);  // refused at once, not waited on
}


// A card that holds a voice set: the same set is left alone, any other is
// asked about, and a yes or no decides as for any other content.
TEST_F(WriterTest, VoicesOnTheCardAreAskedAboutAndTheSameImageIsLeftAlone) {
    using image::DeviceModel;
    // A model B set of 12 voices, the new model A image, and a copy of it that differs only in the
    // low bit of its last byte.
    const std::string twelve = testing::CardImageBytes(DeviceModel::TarvelB, std::vector<int32_t>(12, 700));
    const auto path = file("new.bix", testing::CardImageBytes(DeviceModel::TarvelA, {300, 5000}, 0, 7));
    const std::string same = readAll(path);
    std::string lastByte = same;
    lastByte.back() ^= 1;
    struct Case {
        const char* what;
        std::string onCard;
        std::string question;  // empty: not asked
    };
    const Case cases[] = {
        {"another set", twelve, "Устройство sdb содержит голоса: 12, Тарвел-Б\n Продолжить?"},
        {"this set but its last byte", lastByte, "Устройство sdb содержит голоса: 2, Тарвел-А\n Продолжить?"},
        {"a damaged set", std::string("TRVL\x02\x00\x09\x00", 8) + std::string(40000, '\0'),
         "Устройство sdb содержит повреждённый образ карты (каталог не подходит ни к одной модели)\n Продолжить?"},
    };
    // Each case is tried with No and then Yes. Only Yes opens the card and leaves the new image on
    // it.
    for (const auto& c : cases) {
        for (const int answer : {platform::IDNO, platform::IDYES}) {
            std::string card = c.onCard;
            // Bytes past the image are 0x5A, so the comparison covers only what the image itself
            // occupies.
            card.resize(1 << 20, '\x5A');  // what lies beyond the image
            file("card", card);
            box.shown.clear();
            devices.events.clear();
            box.answers = {answer};
            const bool written = write(path);
            ASSERT_FALSE(box.shown.empty()) << c.what;
            EXPECT_EQ(box.shown[0].text, c.question + "\nКарта: Generic SD, 2000 Мбайт\nВсё, что есть на карте, будет стёрто.")
                << c.what;
            EXPECT_EQ(box.shown[0].caption, "Предупреждение") << c.what;
            EXPECT_EQ(box.shown[0].buttons, platform::Buttons::YesNo) << c.what;
            EXPECT_TRUE(box.shown[0].safeDefault) << c.what;  // "Нет" is the default and Esc's answer
            EXPECT_EQ(written, answer == platform::IDYES) << c.what;
            EXPECT_EQ(opened(), answer == platform::IDYES) << c.what;
            EXPECT_EQ(readAll(cardFile()).substr(0, same.size()) == same, answer == platform::IDYES) << c.what;
        }
    }
    // The card holds this very image: nothing is asked and nothing written.
    std::string card = same;
    card.resize(1 << 20, '\x5A');
    file("card", card);
    box.shown.clear();
    devices.events.clear();
    CardWriter writer(devices, box, &observer);
    EXPECT_FALSE(writer.WriteImageToCard(path, this->card));
    EXPECT_TRUE(writer.alreadyOnCard());
    EXPECT_EQ(texts(), std::vector<std::string>{"На карте уже этот образ"});
    EXPECT_EQ(box.shown[0].icon, platform::Icon::Information);
    EXPECT_FALSE(opened());
    EXPECT_EQ(readAll(cardFile()), card);
}

// A mount point whose contents cannot be listed is asked about as one holding files, and No leaves
// it mounted.
TEST_F(WriterTest, MountPointThatCannotBeListedCountsAsHoldingFiles) {
    card.mounts = {{"sdb1", "/media/other/CARD"}};
    devices.devices = {card};
    devices.unlistedMountPoints = {"/media/other/CARD"};
    box.answers = {platform::IDNO};
    EXPECT_FALSE(write(image(0)));
    EXPECT_EQ(texts(), std::vector<std::string>{"Устройство sdb содержит файлы на диске /media/other/CARD:\n Продолжить?\n"
                                                "Карта: Generic SD, 2000 Мбайт\nВсё, что есть на карте, будет стёрто."});
    EXPECT_FALSE(opened());
    EXPECT_EQ(count("unmount /media/other/CARD"), 0);
}

// Whatever carries the image mark but is no whole image stops before the
// card is even looked at: the user hears why, not a question.
TEST_F(WriterTest, OnlyWholeImagesReachTheCard) {
    // A mounted partition with files is set up, which would ask a question; a refused file must
    // come before it.
    card.mounts = {{"sdb1", "/media/user/CARD"}};
    devices.devices = {card};
    devices.mountPointsWithFiles = {"/media/user/CARD"};
    std::string overlapping = testing::CardImageBytes(image::DeviceModel::TarvelA, {600, 600});
    // The second record starts inside the first.
    image::WriteDirectoryEntry(reinterpret_cast<uint8_t*>(overlapping.data()) + 32, 65, 600, 1);
    // Entry 2 now points to block 65, inside the first record. A valid prefix is placed there so
    // the second record looks whole on its own.
    const auto prefix = image::RecordPrefix(600, 1);
    std::copy(prefix.begin(), prefix.end(), overlapping.begin() + 65 * 512);
    // A 512-byte block carrying the mark, followed by 22050 bytes of 0x11, with no directory an
    // image needs.
    std::string voice(512, '\0');
    voice.replace(0, 4, "TRVL");
    voice += std::string(22050, '\x11');
    std::string cut = testing::CardImageBytes(image::DeviceModel::TarvelA, {5000});
    // Dropping the last 1024 bytes cuts off part of the only record.
    cut.resize(cut.size() - 1024);
    const std::pair<std::string, std::string> cases[] = {
        {overlapping, "Файл не является образом карты: данные записи 1 длиннее её места"},
        {voice, "Файл не является образом карты: образ обрезан"},
        {cut, "Файл не является образом карты: запись 1 выходит за конец образа"},
        {"TRV", "Файл неправильный"},
    };
    for (const auto& [bytes, message] : cases) {
        box.shown.clear();
        devices.events.clear();
        EXPECT_FALSE(write(file("bad.bix", bytes))) << message;
        EXPECT_EQ(texts(), std::vector<std::string>{message});
        EXPECT_EQ(box.shown[0].caption, "Ошибка");
        // No event at all: the device list was not even read.
        EXPECT_TRUE(devices.events.empty()) << message;  // the card not even listed
        EXPECT_EQ(ImageFileRefusal(file("bad.bix", bytes)), message);
    }
    // A whole image gets an empty refusal.
    EXPECT_EQ(ImageFileRefusal(image(0)), "");
}

// Between the last answer and the first byte written another card may have
// come into the reader, keeping its name, number and size: the answers were
// about the card that was there.
TEST_F(WriterTest, CardThatChangedSinceTheQuestionIsNotWritten) {
    if (!run("command -v mkfs.vfat")) GTEST_SKIP() << "mkfs.vfat missing (dosfstools)";
    // Two 12-voice model B sets that differ only in their sample counts of 700 and 701.
    const std::string twelve = testing::CardImageBytes(image::DeviceModel::TarvelB, std::vector<int32_t>(12, 700));
    const std::string other = testing::CardImageBytes(image::DeviceModel::TarvelB, std::vector<int32_t>(12, 701));
    struct Case {
        const char* what;
        std::function<void()> before, swap;
        bool stops;
    };
    // Makes an action that puts these bytes on the card, padded with zeros to 4 MiB.
    const auto holds = [this](const std::string& bytes) {
        return [this, bytes] {
            std::string card = bytes;
            card.resize(4 << 20, '\0');
            file("card", card);
        };
    };
    // Makes an action that formats a fresh 4 MiB card as vfat with this label.
    const auto formatted = [this](const char* label) {
        return [this, label] {
            std::filesystem::remove(cardFile());
            ASSERT_TRUE(run("truncate -s 4M " + cardFile() + " && mkfs.vfat -n " + label + " " + cardFile()));
        };
    };
    // `before` sets what the question is about, and `swap` runs just before the open. Only the
    // unchanged card may be written.
    const Case cases[] = {
        {"another voice set", holds(twelve), holds(other), true},
        {"a filesystem now", holds(twelve), formatted("FOTO"), true},
        {"another filesystem", formatted("FOTO"), formatted("MUSIC"), true},
        {"the same card", formatted("FOTO"), [] {}, false},
    };
    const auto path = image(0);
    for (const auto& c : cases) {
        // Yes answers the content question. Every case asks once, opens once and shows one more
        // box: the change or completion.
        c.before();
        devices.beforeOpen = c.swap;
        box.shown.clear();
        devices.events.clear();
        box.answers = {platform::IDYES};
        write(path);
        ASSERT_EQ(box.shown.size(), 2u) << c.what;
        EXPECT_TRUE(box.shown[0].safeDefault) << c.what;
        EXPECT_EQ(box.shown[1].text, c.stops ? std::string(kCardChanged) : done()) << c.what;
        EXPECT_EQ(count("open sdb"), 1) << c.what;
        // No data write happens exactly in the cases where the card changed.
        EXPECT_EQ(std::count_if(devices.events.begin(), devices.events.end(),
                                [](const std::string& e) { return e.rfind("write", 0) == 0; }) == 0,
                  c.stops)
            << c.what;
    }
}

}  // namespace
}  // namespace loader::card
