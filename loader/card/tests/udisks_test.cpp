// The udisks2 path for real over D-Bus: a private bus daemon, a stand-in
// udisks2 service handing out a file as the card, and the loader's own
// D-Bus code unmounting, opening, writing, verifying and rescanning.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QThread>
#include <fstream>

#include "loader/card/card_reader.h"
#include "loader/card/card_writer.h"
#include "loader/card/tests/card_images.h"
#include "loader/card/tests/fake_sysroot.h"
#include "loader/card/tests/loop_device.h"
#include "loader/image/card_layout.h"
#include "platform/devices/udisks_block_devices.h"
#include "platform/testing/scripted_message_box.h"

namespace loader::card {
namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One bus daemon and one service for the whole test program: the system
// bus connection of a process is made once.
class PrivateBus {
public:
    // The function-local static is built on the first call, so the daemon and the service start in
    // the first test that asks and are stopped at program exit.
    static PrivateBus& instance() {
        static PrivateBus bus;
        return bus;
    }
    bool ready = false;
    std::string why;
    std::string log;
    // The path the service hands out for sdx; tests replace it with a symlink to whatever should
    // act as the card.
    std::string cardFile;

    // The service is killed before the daemon it is connected to. Each wait is capped at two
    // seconds, and removal errors are ignored.
    ~PrivateBus() {
        service_.kill();
        service_.waitForFinished(2000);
        daemon_.kill();
        daemon_.waitForFinished(2000);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    PrivateBus() : dir_(testing::ScratchFolder("bus")) {
        // The scratch folder is emptied and made fresh each run.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        const auto config = dir_ / "bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>custom</type><listen>unix:path="
                              << (dir_ / "socket").string()
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                 "<allow own=\"*\"/><allow user=\"*\"/></policy></busconfig>\n";
        // --print-address=1 makes the daemon write its address to standard output, which is read
        // back below once output is ready.
        daemon_.start("dbus-daemon", {"--nofork", "--print-address=1",
                                      "--config-file=" + QString::fromStdString(config.string())});
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(10000)) {
            why = "dbus-daemon does not start";
            return;
        }
        const QByteArray address = daemon_.readLine().trimmed();
        // This must be set before any QDBusConnection::systemBus() call, because that call
        // connects once and keeps the connection.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);

        log = (dir_ / "calls.log").string();
        cardFile = (dir_ / "card").string();
        // Creates an empty file so the path exists before the service is told about it.
        std::ofstream(cardFile, std::ios::binary);
        service_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The service hands out cardFile for sdx; the busy-partition test relies on the sdw1
        // argument.
        service_.start(FAKE_UDISKS2, {QString::fromStdString(log), "sdx=" + QString::fromStdString(cardFile),
                                      "busy:sdw1"});
        if (!service_.waitForStarted(5000)) {
            why = "the stand-in udisks2 does not start";
            return;
        }
        // The loop polls up to 200 times at 50 ms intervals, about ten seconds, for the service's
        // name to appear on the bus.
        for (int i = 0; i < 200 && !ready; ++i) {
            QThread::msleep(50);
            ready = QDBusConnection::systemBus().interface()->isServiceRegistered("org.freedesktop.UDisks2");
        }
        if (!ready) why = "the stand-in udisks2 did not appear on the bus";
    }

    std::filesystem::path dir_;
    QProcess daemon_;
    QProcess service_;
};

class UDisksTest : public ::testing::Test {
protected:
    // Each test's tree lives in a scratch folder named after that test, so tests do not see each
    // other's disks or mounts.
    UDisksTest() : tree(testing::ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())) {}
    testing::FakeSysroot tree;
    platform::testing::ScriptedMessageBox box;
};

TEST_F(UDisksTest, CardIsLookedAtUnmountedOpenedWrittenVerifiedAndRescannedThroughUDisks) {
    auto& bus = PrivateBus::instance();
    if (!bus.ready) GTEST_SKIP() << bus.why;
    std::string why;
    // 8 << 20 is 8 MiB.
    auto loop = testing::LoopDevice::Attach(tree.root() + "/card.img", 8 << 20, &why);
    if (!loop) GTEST_SKIP() << "no loop device: " << why;
    // The service outlives one test: start from an empty log; it hands out
    // whatever its card path leads to, here the loop device.
    std::ofstream(bus.log, std::ios::trunc);
    std::filesystem::remove(bus.cardFile);
    std::filesystem::create_symlink(loop->path, bus.cardFile);
    // 8 MiB divided by 512 gives 16384 sectors, and the loop device's own number is used so the
    // device-number check passes.
    tree.addDisk({.name = "sdx", .sectors = (8 << 20) / 512, .devNumber = loop->devNumber});
    tree.addPartition("sdx", "sdx1", "8:81");
    tree.mount("8:81", "/media/user/CARD", "/dev/sdx1");
    std::filesystem::create_directories(tree.at("/media/user/CARD"));  // empty: no files question
    platform::UDisksBlockDevices devices(tree.root());
    platform::BlockDevice listed;
    for (const auto& d : devices.list())
        if (d.name == "sdx") listed = d;
    const std::string image = tree.root() + "/card.bix";
    std::string data = testing::CardImageOfSize(50000);
    std::ofstream(image, std::ios::binary) << data;

    CardWriter writer(devices, box);
    EXPECT_TRUE(writer.WriteImageToCard(image, listed));
    // An 8 MiB card gets a size question before the success message.
    ASSERT_EQ(box.shown.size(), 2u) << box.shown[0].text << box.shown[1].text;  // a card of 8 Мб is asked about
    EXPECT_EQ(box.shown[0].text, "Нестандартный объем памяти: 8 Мб\nКарта: Generic SD Reader, 8 Мбайт\nВсё, что есть на карте, будет стёрто.");
    EXPECT_EQ(box.shown[1].text, kCardWrittenVerified);
    // The expected contents are padded with 0xFF to whole 512-byte blocks; for example, 50000
    // bytes become 98 blocks, which is 50176 bytes.
    data.resize((data.size() + 511) / 512 * 512, '\xFF');
    EXPECT_EQ(readAll(loop->path).substr(0, data.size()), data);
    // The look before the questions asks for no password.
    EXPECT_EQ(readAll(bus.log), "OpenDevice sdx r excl=0 quiet\nUnmount sdx1\nOpenDevice sdx rw excl=1\nRescan sdx\n");
}

TEST_F(UDisksTest, WhatIsHandedOverMustBeTheDeviceJudged) {
    auto& bus = PrivateBus::instance();
    if (!bus.ready) GTEST_SKIP() << bus.why;
    std::ofstream(bus.log, std::ios::trunc);
    // Whoever answers on the bus hands over a plain file.
    const std::string file = tree.root() + "/not-a-card";
    // A plain file of 4096 'x' bytes stands where a block device is expected.
    std::ofstream(file, std::ios::binary) << std::string(4096, 'x');
    std::filesystem::remove(bus.cardFile);
    std::filesystem::create_symlink(file, bus.cardFile);
    tree.addDisk({.name = "sdx", .devNumber = "8:80"});
    platform::UDisksBlockDevices devices(tree.root());
    const std::string image = tree.root() + "/card.bix";
    std::ofstream(image, std::ios::binary) << testing::CardImageOfSize(0);
    for (const auto& d : devices.list()) {
        CardWriter writer(devices, box);
        EXPECT_FALSE(writer.WriteImageToCard(image, d));
    }
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Устройство недоступно\n/dev/sdx не является блочным устройством");
    // The file is unchanged.
    EXPECT_EQ(readAll(file), std::string(4096, 'x'));
    // Only the look was made: the writer refused before any unmount or open for writing.
    EXPECT_EQ(readAll(bus.log), "OpenDevice sdx r excl=0 quiet\n");
}

// ... and a block device of the same size is not enough: it must carry the
// judged card's device number.
TEST_F(UDisksTest, SameSizeDeviceHandedOverIsRefused) {
    auto& bus = PrivateBus::instance();
    if (!bus.ready) GTEST_SKIP() << bus.why;
    std::string why;
    auto card = testing::LoopDevice::Attach(tree.root() + "/card.img", 8 << 20, &why);
    // The second device is attached only if the first one was, and it has the same size.
    auto other = card ? testing::LoopDevice::Attach(tree.root() + "/other.img", 8 << 20, &why) : nullptr;
    if (!other) GTEST_SKIP() << "no loop device: " << why;
    std::ofstream(bus.log, std::ios::trunc);
    std::filesystem::remove(bus.cardFile);
    std::filesystem::create_symlink(other->path, bus.cardFile);
    // The tree lists sdx with the first device's number, while the service hands out the other
    // device.
    tree.addDisk({.name = "sdx", .sectors = (8 << 20) / 512, .devNumber = card->devNumber});
    platform::UDisksBlockDevices devices(tree.root());
    const std::string image = tree.root() + "/card.bix";
    std::ofstream(image, std::ios::binary) << testing::CardImageOfSize(0);
    for (const auto& d : devices.list()) {
        CardWriter writer(devices, box);
        EXPECT_FALSE(writer.WriteImageToCard(image, d));
    }
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Устройство недоступно\n/dev/sdx - другое устройство (" + other->devNumber +
                                     ", а не " + card->devNumber + ")");
    // The device that was handed over still reads as 8 MiB of zeros.
    EXPECT_EQ(readAll(other->path), std::string(8 << 20, '\0'));
    EXPECT_EQ(readAll(bus.log), "OpenDevice sdx r excl=0 quiet\n");
}

// A user who may not read the card reads it through udisks2, read-only,
// without unmounting or rescanning anything.
TEST_F(UDisksTest, CardIsReadThroughUDisksWithoutBeingOpenedForWriting) {
    auto& bus = PrivateBus::instance();
    if (!bus.ready) GTEST_SKIP() << bus.why;
    std::string why;
    auto loop = testing::LoopDevice::Attach(tree.root() + "/card.img", 8 << 20, &why);
    if (!loop) GTEST_SKIP() << "no loop device: " << why;
    std::ofstream(bus.log, std::ios::trunc);
    std::filesystem::remove(bus.cardFile);
    std::filesystem::create_symlink(loop->path, bus.cardFile);
    // A model A image without voices: its directory and fill, 64 blocks.
    std::string image(64 * 512, '\xFF');
    std::fill(image.begin(), image.begin() + 16384, '\0');
    image::WriteCardImageHeader(reinterpret_cast<uint8_t*>(image.data()), 0, 0);
    {
        std::ofstream card(loop->path, std::ios::binary | std::ios::in | std::ios::out);
        // The 4096 'x' bytes after the image show that the read stops at the image's end, since
        // the output must equal image alone.
        card << image << std::string(4096, 'x');
    }
    tree.addDisk({.name = "sdx", .sectors = (8 << 20) / 512, .devNumber = loop->devNumber});
    tree.addPartition("sdx", "sdx1", "8:81");
    tree.mount("8:81", "/media/user/CARD", "/dev/sdx1");
    platform::UDisksBlockDevices devices(tree.root());
    platform::BlockDevice listed;
    for (const auto& d : devices.list())
        if (d.name == "sdx") listed = d;
    const std::string out = tree.root() + "/read.bix";
    const CardReadResult r = CardReader(devices).ReadImage(listed, out);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(readAll(out), image);
    // A single read-only open without the quiet flag, and no unmount or rescan, even though sdx1
    // is mounted.
    EXPECT_EQ(readAll(bus.log), "OpenDevice sdx r excl=0\n");
}

TEST_F(UDisksTest, BusyPartitionAndUnknownDevice) {
    auto& bus = PrivateBus::instance();
    if (!bus.ready) GTEST_SKIP() << bus.why;
    // sdw has a mounted partition sdw1, which the service was started to treat as busy. sdv is a
    // disk the service was not told about.
    tree.addDisk({.name = "sdw", .devNumber = "8:96"});
    tree.addPartition("sdw", "sdw1", "8:97");
    tree.mount("8:97", "/media/user/BUSY", "/dev/sdw1");
    std::filesystem::create_directories(tree.at("/media/user/BUSY"));
    tree.addDisk({.name = "sdv", .devNumber = "8:112"});
    platform::UDisksBlockDevices devices(tree.root());
    const std::string image = tree.root() + "/card.bix";
    std::ofstream(image, std::ios::binary) << testing::CardImageOfSize(0);
    for (const auto& d : devices.list()) {
        // Messages are cleared for each device, so each must produce exactly one.
        box.shown.clear();
        CardWriter writer(devices, box);
        EXPECT_FALSE(writer.WriteImageToCard(image, d)) << d.name;
        ASSERT_EQ(box.shown.size(), 1u) << box.shown[0].text;
        // For sdw, the refusal names the busy partition and its mount point; for sdv, it reports
        // having no right to write to the device.
        if (d.name == "sdw")
            EXPECT_NE(box.shown[0].text.find("/dev/sdw1 (/media/user/BUSY)"), std::string::npos) << box.shown[0].text;
        else
            EXPECT_NE(box.shown[0].text.find("Нет прав на запись в устройство /dev/sdv"), std::string::npos)
                << box.shown[0].text;
    }
}

}  // namespace
}  // namespace loader::card
