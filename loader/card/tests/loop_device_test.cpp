// The direct path on real loop devices, presented as cards by a prepared
// sysfs tree: the window's writer and the command line.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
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

// Adds nothing to LoopCardsTest; the tests below use its tree, image() and padded() helpers and
// the sdyLoop and sdzLoop devices that NEED_LOOP sets up.
class LoopTest : public testing::LoopCardsTest {};

// Returns the listed device with this name, or a default-constructed BlockDevice when none
// matches. A card missing from the tree then reaches the writer as an empty device instead of
// failing here.
platform::BlockDevice listed(platform::BlockDevices& devices, const std::string& name) {
    for (const auto& d : devices.list())
        if (d.name == name) return d;
    return {};
}

TEST_F(LoopTest, ImageWrittenThroughTheDirectPathReadsBackIdentical) {
    NEED_LOOP(sdy);
    platform::SysfsBlockDevices devices(tree->root());
    platform::testing::ScriptedMessageBox box;
    // 300000 + 123 bytes is not a whole number of 512-byte blocks (300123 / 512 is about 586.2),
    // so the last, partial block is part of what is read back and compared.
    const auto path = image(300000 + 123);
    // This local shadows the listed() helper and stays default-constructed if sdy is not in the
    // list.
    platform::BlockDevice listed;
    for (const auto& d : devices.list())
        if (d.name == "sdy") listed = d;
    CardWriter writer(devices, box);
    EXPECT_TRUE(writer.WriteImageToCard(path, listed));
    // A fresh loop card holds only zeros, so nothing is asked about before the success message.
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, kCardWrittenVerified);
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
    // The writer must stay alive to the end of the test, because the refusal below depends on the
    // card still being held.
    auto first = devices.openForWriting(listed, &error, nullptr);
    ASSERT_TRUE(first) << int(error);
    platform::testing::ScriptedMessageBox box;
    CardWriter second(devices, box);
    EXPECT_FALSE(second.WriteImageToCard(image(4096), listed));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Устройство недоступно");
}

TEST_F(LoopTest, WhatTheCardHoldsIsAskedAboutButNotTheImageItHoldsAlready) {
    NEED_LOOP(sdy);
    // Formats the loop device itself with a vfat filesystem labelled FOTO, so the writer's look
    // finds a filesystem to name in its question.
    if (std::system(("mkfs.vfat -n FOTO " + sdyLoop->path + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "mkfs.vfat cannot run (dosfstools)";
    platform::SysfsBlockDevices devices(tree->root());
    platform::testing::ScriptedMessageBox box;
    // A single scripted answer, consumed by the one question the first write asks.
    box.answers = {platform::IDYES};
    const auto path = image(300000);
    EXPECT_TRUE(CardWriter(devices, box).WriteImageToCard(path, listed(devices, "sdy")));
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].text, "Устройство sdy содержит файловую систему vfat «FOTO»\n Продолжить?\n"
                                 "Карта: Generic SD Reader, 128 Мбайт\nВсё, что есть на карте, будет стёрто.");
    EXPECT_TRUE(box.shown[0].safeDefault);
    EXPECT_EQ(box.shown[1].text, kCardWrittenVerified);
    // Now it holds a voice set: another one is asked about.
    const auto other = (dir / "other.bix").string();
    // A second image, different from the one just written, so the card now holding voices is asked
    // about again.
    std::ofstream(other, std::ios::binary)
        << testing::CardImageBytes(image::DeviceModel::TarvelB, std::vector<int32_t>(12, 900), 0, 9);
    box.shown.clear();
    box.answers = {platform::IDYES};
    EXPECT_TRUE(CardWriter(devices, box).WriteImageToCard(other, listed(devices, "sdy")));
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].text, "Устройство sdy содержит голоса: 1, Тарвел-А\n Продолжить?\n"
                                 "Карта: Generic SD Reader, 128 Мбайт\nВсё, что есть на карте, будет стёрто.");
    EXPECT_EQ(box.shown[1].text, kCardWrittenVerified);
    const std::string expected = padded(other);
    EXPECT_EQ(ReadDevice(sdyLoop->path, expected.size()), expected);
    // The same set again: nothing is asked, and the card is not written.
    struct stat before {}, after {};
    ASSERT_EQ(::stat(sdyLoop->backing.c_str(), &before), 0);
    // The pause makes a write after this point land on a later timestamp, even on a coarse clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    box.shown.clear();
    CardWriter again(devices, box);
    EXPECT_FALSE(again.WriteImageToCard(other, listed(devices, "sdy")));
    // The refusal returns false like a failure; alreadyOnCard() is what tells the two apart.
    EXPECT_TRUE(again.alreadyOnCard());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "На карте уже этот образ");
    ASSERT_EQ(::stat(sdyLoop->backing.c_str(), &after), 0);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(ReadDevice(sdyLoop->path, expected.size()), expected);
}

// Under a prepared tree the card's filesystem is really mounted (a tmpfs
// stands in for it): it is unmounted, not kept busy by the unmount itself.
TEST_F(LoopTest, MountedCardBelowTheTreeIsUnmountedAndWritten) {
    NEED_LOOP(sdy);
    // The tree gains a partition sdy1 with its own device number, recorded as mounted at
    // /media/user/CARD below the tree.
    tree->addPartition("sdy", "sdy1", "259:250");
    tree->mount("259:250", "/media/user/CARD", "/dev/sdy1");
    const auto mountPoint = tree->at("/media/user/CARD");
    std::filesystem::create_directories(mountPoint);
    // Mounting needs privileges, so the test is skipped where the tmpfs cannot be mounted.
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    // This guard detaches the tmpfs when the test ends, even after a failed assertion, in case the
    // writer did not unmount it.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmountAtEnd{mountPoint.string()};
    const auto mounted = [&] {
        std::ifstream table("/proc/self/mountinfo");
        const std::string text{std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>()};
        // The mount point is matched with a space on each side, so a longer path that starts the
        // same way does not count as mounted.
        return text.find(" " + mountPoint.string() + " ") != std::string::npos;
    };
    ASSERT_TRUE(mounted());
    platform::SysfsBlockDevices devices(tree->root());
    platform::testing::ScriptedMessageBox box;
    const auto path = image(300000);
    EXPECT_TRUE(CardWriter(devices, box).WriteImageToCard(path, listed(devices, "sdy")));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, kCardWrittenVerified);
    EXPECT_FALSE(mounted());
    const std::string expected = padded(path);
    EXPECT_EQ(ReadDevice(sdyLoop->path, expected.size()), expected);
}

TEST_F(LoopTest, CardLookedAtOnlyOnceHeldIsWrittenAllTheSame) {
    // As for a user whom only udisks2 lets open the card: no look before the
    // questions, so the card is read once it is held, then written.
    NEED_LOOP(sdy);
    // Every read-only open is refused as NotPermitted, so the writer cannot look at the card
    // before its questions and must read it through the handle it opens for writing.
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
    EXPECT_EQ(box.shown[0].text, kCardWrittenVerified);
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
    // The first 4096 bytes are still zeros: nothing reached the device.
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

// A device node inside the tree, so nothing leads out of it, yet of another
// card of the very same size: the device number tells them apart.
TEST_F(LoopTest, SameSizeNodeOfAnotherCardIsRefused) {
    NEED_LOOP(sdy);
    NEED_LOOP(sdz);
    struct stat st {};
    ASSERT_EQ(::stat(sdzLoop->path.c_str(), &st), 0);
    const std::string node = tree->root() + "/dev/sdy";
    std::filesystem::remove(node);
    // Creating a block node requires privileges, so the test is skipped where mknod fails. The
    // node carries sdz's device number but sits at sdy's path inside the tree.
    if (::mknod(node.c_str(), S_IFBLK | 0600, st.st_rdev) != 0)
        GTEST_SKIP() << "cannot make a device node: " << std::strerror(errno);
    platform::SysfsBlockDevices devices(tree->root());
    platform::testing::ScriptedMessageBox box;
    EXPECT_FALSE(CardWriter(devices, box).WriteImageToCard(image(4096), listed(devices, "sdy")));
    ASSERT_EQ(box.shown.size(), 1u);
    // The message gives the device number found first, then the one the listed card carries.
    EXPECT_EQ(box.shown[0].text, "Устройство недоступно\n/dev/sdy - другое устройство (" + sdzLoop->devNumber +
                                     ", а не " + sdyLoop->devNumber + ")");
    EXPECT_EQ(ReadDevice(sdzLoop->path, 4096), std::string(4096, '\0'));
}

}  // namespace
}  // namespace loader::card
