// The direct path on real loop devices, presented as cards by a prepared
// sysfs tree: the window's writer and the command line.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "loader/card/card_writer.h"
#include "loader/card/tests/fake_sysroot.h"
#include "loader/card/tests/loop_cards.h"
#include "loader/card/tests/loop_device.h"
#include "platform/devices/sysfs_block_devices.h"
#include "platform/testing/scripted_message_box.h"

namespace loader::card {
namespace {

using testing::FakeSysroot;
using testing::LoopDevice;
using testing::ReadDevice;

class LoopTest : public testing::LoopCardsTest {};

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
    EXPECT_EQ(ReadDevice(sdyLoop->path, expected.size()), expected);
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
    EXPECT_EQ(ReadDevice(sdyLoop->path, expected.size()), expected);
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
    EXPECT_EQ(ReadDevice(sdyLoop->path, expected.size()), expected);
}

TEST_F(LoopTest, CardTheKernelKeepsReadOnlyIsWriteProtected) {
    // The tree says it is writable ("ro" 0); the device itself is not.
    NEED_LOOP(sdy, kCardBytes, true);
    platform::SysfsBlockDevices devices(tree->root());
    platform::testing::ScriptedMessageBox box;
    EXPECT_FALSE(CardWriter(devices, box).WriteImageToCard(image(4096), listed(devices, "sdy")));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Карта защищена от записи");
    EXPECT_EQ(ReadDevice(sdyLoop->path, 4096), std::string(4096, '\0'));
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
    EXPECT_EQ(ReadDevice(sdzLoop->path, 4096), std::string(4096, '\0'));
    (void)sdyLoop;
}

}  // namespace
}  // namespace loader::card
