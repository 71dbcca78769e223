// Discovery on a prepared machine: which devices are offered, how both
// lists read, the selection across rebuilds and the card figures.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "loader/card/card_commands.h"
#include "loader/card/card_discovery.h"
#include "loader/card/tests/card_images.h"
#include "loader/card/tests/fake_sysroot.h"
#include "platform/devices/sysfs_block_devices.h"
#include "platform/testing/fixed_temp_folder.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"

namespace loader::card {
namespace {

using testing::FakeSysroot;

class DiscoveryTest : public ::testing::Test {
protected:
    DiscoveryTest()
        : tree(testing::ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())),
          devices(tree.root()),
          loader(box, dialogs, temp),
          cards(loader, devices, box, dialogs) {
        cards.InstallHooks();
        loader.settingsPath = tree.root() + "/sndload.inf";
    }
    std::vector<std::string> offered() {
        std::vector<std::string> names;
        for (const auto& d : DiscoverCards(devices)) names.push_back(d.name);
        return names;
    }

    FakeSysroot tree;
    platform::SysfsBlockDevices devices;
    platform::testing::ScriptedMessageBox box;
    platform::testing::ScriptedFileDialogs dialogs;
    platform::testing::FixedTempFolder temp;
    LoaderDocument loader;
    CardCommands cards;
};

TEST_F(DiscoveryTest, CardTextGivesTheSizeInMebibytesRoundedDown) {
    tree.addDisk({.name = "sdb", .sectors = 4096000, .devNumber = "8:16"});
    tree.addDisk({.name = "sdc", .sectors = 4095999, .devNumber = "8:32"});
    loader.start();
    EXPECT_EQ(loader.view.cardNames,
              (std::vector<std::string>{"Устройство sdb (2000 Мбайт)", "Устройство sdc (1999 Мбайт)"}));
    EXPECT_EQ(loader.view.cardPaths, (std::vector<std::string>{"/dev/sdb", "/dev/sdc"}));
    EXPECT_EQ(loader.view.cardIndex, -1);
    EXPECT_FALSE(loader.view.canWriteImage);
}

TEST_F(DiscoveryTest, OnlyMemoryCardsAreOffered) {
    using testing::kMmcBus;
    using testing::kSataBus;
    using testing::kUsbBus;
    using testing::kVirtual;
    struct Case {
        FakeSysroot::Disk disk;
        bool offered;
        const char* why;
    };
    const Case cases[] = {
        {{.name = "sdb", .devNumber = "8:16"}, true, "card in a USB reader"},
        {{.name = "sdc", .sectors = 0, .devNumber = "8:32"}, false, "reader without media"},
        {{.name = "sda", .removable = false, .bus = kSataBus, .devNumber = "8:0"}, false, "fixed SATA disk"},
        {{.name = "sdd", .removable = true, .bus = kSataBus, .devNumber = "8:48"}, true, "removable on SATA"},
        {{.name = "sde", .sectors = 1953525168, .removable = false, .bus = kUsbBus, .devNumber = "8:64"}, false,
         "USB hard disk, media fixed"},
        {{.name = "sdf", .removable = false, .bus = kUsbBus, .devNumber = "8:80"}, false, "USB stick, media fixed"},
        {{.name = "mmcblk0", .removable = false, .bus = kMmcBus, .devNumber = "179:0"}, true, "SD card in a slot"},
        {{.name = "mmcblk1", .removable = false, .bus = kMmcBus, .devNumber = "179:8", .mmcType = "MMC"}, false,
         "eMMC"},
        {{.name = "mmcblk1boot0", .removable = false, .bus = kMmcBus, .devNumber = "179:16", .mmcType = "MMC"},
         false, "eMMC boot area"},
        {{.name = "mmcblk1boot1", .removable = false, .bus = kMmcBus, .devNumber = "179:24", .mmcType = "MMC"},
         false, "eMMC boot area"},
        {{.name = "mmcblk1rpmb", .removable = false, .bus = kMmcBus, .devNumber = "179:32", .mmcType = "MMC"},
         false, "eMMC RPMB"},
        {{.name = "mmcblk3", .removable = true, .bus = kMmcBus, .devNumber = "179:48", .mmcType = "MMC"}, false,
         "eMMC flagged removable"},
        {{.name = "mmcblk4", .removable = false, .bus = kMmcBus, .devNumber = "179:56", .mmcType = "SDIO"}, false,
         "SDIO, no card"},
        {{.name = "mmcblk5boot0", .removable = false, .bus = kMmcBus, .devNumber = "179:64"}, false,
         "boot area, whatever it says"},
        {{.name = "loop0", .removable = true, .bus = kVirtual, .devNumber = "7:0"}, false, "loop"},
        {{.name = "dm-0", .removable = true, .bus = kVirtual, .devNumber = "253:0"}, false, "mapper"},
        {{.name = "zram0", .removable = true, .bus = kVirtual, .devNumber = "252:0"}, false, "zram"},
        {{.name = "ram0", .removable = true, .bus = kVirtual, .devNumber = "1:0"}, false, "RAM"},
    };
    for (const auto& c : cases) tree.addDisk(c.disk);
    const auto names = offered();
    for (const auto& c : cases)
        EXPECT_EQ(std::count(names.begin(), names.end(), c.disk.name), c.offered ? 1 : 0) << c.why;
}

TEST_F(DiscoveryTest, DeviceThatCannotBeJudgedWholeIsNotOfferedAndDevicesSaysWhy) {
    struct Case {
        const char* what;
        std::function<void(FakeSysroot&)> arrange;  // on card sdb (USB) and mmcblk0 (SD slot)
        std::string says;                           // in the line on stderr; empty: still offered
    };
    const std::string longTable(platform::kMaxMountTable, '#');
    const Case cases[] = {
        {"size missing", [](FakeSysroot& t) { t.removeValue("sdb", "size"); }, "sdb: "},
        {"size no number", [](FakeSysroot& t) { t.setValue("sdb", "size", "lots"); }, "не число"},
        {"dev missing", [](FakeSysroot& t) { t.removeValue("sdb", "dev"); }, "/sys/block/sdb/dev не читается"},
        {"removable missing", [](FakeSysroot& t) { t.removeValue("sdb", "removable"); }, "removable не читается"},
        {"ro missing", [](FakeSysroot& t) { t.removeValue("sdb", "ro"); }, "/ro не читается"},
        {"MMC type missing", [](FakeSysroot& t) { t.removeValue("mmcblk0", "device/type"); }, "mmcblk0: "},
        {"vendor, model, serial missing",
         [](FakeSysroot& t) {
             for (const char* v : {"device/vendor", "device/model", "device/serial"}) t.removeValue("sdb", v);
         },
         ""},
        // The card carries / past the point where a reader would cut the table.
        {"mount table cut short",
         [&](FakeSysroot& t) {
             t.mountTableLines(longTable + "\n");
             t.mount("8:17", "/", "/dev/sdb1");
         },
         "длиннее 4 Мбайт"},
        {"mount table unreadable", [](FakeSysroot& t) { std::filesystem::remove(t.at("/proc/self/mountinfo")); },
         "таблица монтирования"},
        {"swaps unreadable", [](FakeSysroot& t) { std::filesystem::remove(t.at("/proc/swaps")); }, "подкачки"},
        {"mount point out of the tree", [](FakeSysroot& t) { t.mount("8:17", "/../victim", "/dev/sdb1"); },
         "точка монтирования /../victim ведёт за пределы"},
        {"sysfs folder out of the tree",
         [](FakeSysroot& t) {
             // A link to a folder beside the tree that looks like a card.
             const auto outside = t.at("/") / ".." / "outside_sdb";
             std::filesystem::create_directories(outside);
             for (const auto& [file, text] : {std::pair{"size", "4096000"}, {"dev", "8:16"}, {"removable", "1"},
                                              {"ro", "0"}})
                 std::ofstream(outside / file) << text;
             t.removeDisk("sdb");
             std::filesystem::create_directory_symlink(std::filesystem::absolute(outside), t.at("/sys/block/sdb"));
         },
         "sdb: "},
    };
    for (const auto& c : cases) {
        FakeSysroot t(tree.at("/") / "case");
        t.addDisk({.name = "sdb", .devNumber = "8:16"});
        t.addPartition("sdb", "sdb1", "8:17");
        t.addDisk({.name = "mmcblk0", .removable = false, .bus = testing::kMmcBus, .devNumber = "179:0"});
        t.addDisk({.name = "loop0", .bus = testing::kVirtual, .devNumber = "7:0"});
        t.removeValue("loop0", "size");  // never a card anyway: nothing said about it
        c.arrange(t);
        platform::SysfsBlockDevices devices(t.root());
        std::vector<std::string> notJudged;
        const auto cards = DiscoverCards(devices, &notJudged);
        std::string said;
        for (const auto& line : notJudged) said += "\n" + line;
        const auto listed = [&](const std::string& name) {
            for (const auto& card : cards)
                if (card.name == name) return true;
            return false;
        };
        if (c.says.empty()) {
            EXPECT_EQ(said, "") << c.what;
            EXPECT_TRUE(listed("sdb")) << c.what;
            continue;
        }
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(said.find("loop0"), std::string::npos) << c.what;
        // One line for each device left out, and no card of it listed.
        for (const auto& line : {std::string("sdb"), std::string("mmcblk0")}) {
            const bool told = said.find("\n" + line + ":") != std::string::npos;
            EXPECT_NE(told, listed(line)) << c.what << " " << line << ": " << said;
        }
        std::error_code ec;
        std::filesystem::remove_all(t.at("/") / ".." / "outside_sdb", ec);
    }
}

TEST_F(DiscoveryTest, DevicesCarryingTheSystemAreNeverOffered) {
    // A USB disk holding the root filesystem on a partition.
    tree.addDisk({.name = "sdb", .devNumber = "8:16"});
    tree.addPartition("sdb", "sdb1", "8:17");
    tree.mount("8:17", "/", "/dev/sdb1");
    // A card whose partition carries an encrypted /home.
    tree.addDisk({.name = "sdc", .devNumber = "8:32"});
    tree.addPartition("sdc", "sdc2", "8:34");
    tree.addHolder("sdc/sdc2", "dm-0", "253:0");
    tree.mount("253:0", "/home", "/dev/mapper/home");
    // A card with active swap.
    tree.addDisk({.name = "sdd", .devNumber = "8:48"});
    tree.addPartition("sdd", "sdd1", "8:49");
    tree.swap("/dev/sdd1");
    // A card with /boot/efi mounted from the whole device.
    tree.addDisk({.name = "sde", .devNumber = "8:64"});
    tree.mount("8:64", "/boot/efi", "/dev/sde");
    // A card whose partition holds / on btrfs, which the mount table lists
    // under a number of its own: known by the mounted device's name.
    tree.addDisk({.name = "sdg", .devNumber = "8:96"});
    tree.addPartition("sdg", "sdg2", "8:98");
    tree.mount("0:40", "/", "/dev/sdg2");
    // An ordinary card, mounted where the desktop mounts cards.
    tree.addDisk({.name = "sdf", .devNumber = "8:80"});
    tree.addPartition("sdf", "sdf1", "8:81");
    tree.mount("8:81", "/media/user/CARD", "/dev/sdf1");
    EXPECT_EQ(offered(), std::vector<std::string>{"sdf"});
}

TEST_F(DiscoveryTest, BothListsAreInNaturalOrder) {
    int minor = 0;
    for (const char* name : {"sdaa", "sdc", "mmcblk10", "sdb", "mmcblk2"})
        tree.addDisk({.name = name, .devNumber = "8:" + std::to_string(minor += 16)});
    loader.start();
    EXPECT_EQ(loader.view.cardPaths,
              (std::vector<std::string>{"/dev/mmcblk2", "/dev/mmcblk10", "/dev/sdb", "/dev/sdc", "/dev/sdaa"}));
    ASSERT_EQ(loader.view.cardNames.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const std::string name = loader.view.cardPaths[i].substr(5);
        EXPECT_EQ(loader.view.cardNames[i], "Устройство " + name + " (2000 Мбайт)");
    }
}

TEST_F(DiscoveryTest, SelectionIsKeptByPosition) {
    tree.addDisk({.name = "sdb", .devNumber = "8:16"});
    tree.addDisk({.name = "sdc", .devNumber = "8:32"});
    tree.addDisk({.name = "sdd", .devNumber = "8:48"});
    loader.start();
    loader.view.cardIndex = 1;
    tree.removeDisk("sdb");
    cards.DevSelectDropDown();
    EXPECT_EQ(loader.view.cardIndex, 1);
    EXPECT_EQ(loader.view.cardPaths[1], "/dev/sdd");  // another card at the same place
    EXPECT_TRUE(loader.view.canWriteImage);
    tree.removeDisk("sdd");
    cards.RescanCards();
    EXPECT_EQ(loader.view.cardIndex, -1);
    EXPECT_FALSE(loader.view.canWriteImage);
    tree.removeDisk("sdc");
    cards.RescanCards();
    EXPECT_TRUE(loader.view.cardNames.empty());
    EXPECT_TRUE(loader.view.cardPaths.empty());
}

TEST_F(DiscoveryTest, ClosingTheListSetsTheCardFiguresFromTheCard) {
    tree.addDisk({.name = "sdb", .sectors = 1000000, .devNumber = "8:16"});
    tree.addDisk({.name = "sdc", .sectors = 16777216, .devNumber = "8:32"});  // 8 GiB
    loader.start();
    loader.view.cardIndex = 0;
    cards.ReadCardGeometry();
    EXPECT_EQ(loader.CardSectors, 1000000u);
    EXPECT_EQ(loader.CardCapacity, (1000000ull - 10) * 512);
    EXPECT_EQ(loader.view.capacityText, std::to_string((1000000ull - 10) * 512));
    loader.view.cardIndex = 1;
    cards.ReadCardGeometry();
    EXPECT_EQ(loader.CardCapacity, (16777216ull - 10) * 512);

    // A card whose size cannot be read now leaves the figures as they were.
    loader.view.cardIndex = 0;
    tree.setSectors("sdb", 0);
    cards.ReadCardGeometry();
    EXPECT_EQ(loader.CardCapacity, (16777216ull - 10) * 512);
    tree.removeDisk("sdb");
    cards.ReadCardGeometry();
    EXPECT_EQ(loader.CardCapacity, (16777216ull - 10) * 512);
}

TEST_F(DiscoveryTest, FilesQuestionNamesTheMountPointOfTheFirstPartitionWithFiles) {
    tree.addDisk({.name = "sdb", .devNumber = "8:16"});
    tree.addPartition("sdb", "sdb1", "8:17");
    tree.addPartition("sdb", "sdb2", "8:18");
    // The mount table lists the second partition first; the first is empty.
    tree.mount("8:18", "/media/user/DATA", "/dev/sdb2");
    tree.mount("8:17", "/media/user/EMPTY", "/dev/sdb1");
    std::filesystem::create_directories(tree.at("/media/user/EMPTY"));
    std::filesystem::create_directories(tree.at("/media/user/DATA"));
    std::ofstream(tree.at("/media/user/DATA/song.mp3")) << "x";
    loader.start();
    loader.view.cardIndex = 0;
    box.answers = {platform::IDNO};
    // The tree has no device node: the card is looked at as by a user without
    // rights, and the mount table alone tells what it holds.
    struct WithoutRights : platform::SysfsBlockDevices {
        using SysfsBlockDevices::SysfsBlockDevices;
        std::unique_ptr<platform::DeviceFile> openForReading(const platform::BlockDevice&, bool,
                                                             platform::OpenError* error, std::string*) override {
            *error = platform::OpenError::NotPermitted;
            return nullptr;
        }
    } withoutRights(tree.root());
    const std::string image = tree.root() + "/card.bix";
    std::ofstream(image) << testing::CardImageOfSize(0);
    CardWriter writer(withoutRights, box);
    EXPECT_FALSE(writer.PrepareCard(image, cards.SelectedCard()).has_value());
    ASSERT_EQ(box.shown.size(), 1u) << box.shown[0].text;
    EXPECT_EQ(box.shown[0].text, "Устройство sdb содержит файлы на диске /media/user/DATA:\n Продолжить?\n"
                                 "Карта: Generic SD Reader, 2000 Мбайт\nВсё, что есть на карте, будет стёрто.");
    EXPECT_EQ(box.shown[0].caption, "Предупреждение");
    EXPECT_EQ(box.shown[0].buttons, platform::Buttons::YesNo);
    EXPECT_TRUE(box.shown[0].safeDefault);
}

TEST_F(DiscoveryTest, DeviceNodeThatLeadsAnywhereButTheCardIsRefusedNamingIt) {
    tree.addDisk({.name = "sdb", .devNumber = "8:16"});
    const std::string image = tree.root() + "/card.bix";
    std::ofstream(image) << testing::CardImageOfSize(0);
    const std::string inside = tree.root() + "/dev/plain";
    std::ofstream(inside) << std::string(4096, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"/etc/hostname", "/dev/sdb ведёт за пределы " + tree.root() + ": /etc/hostname"},
        {"../../../../../../../../etc/hostname", "/dev/sdb ведёт за пределы " + tree.root() + ": /etc/hostname"},
        {"plain", "/dev/sdb не является блочным устройством"},
    };
    for (const auto& [target, reason] : cases) {
        tree.deviceNode("sdb", target);
        box.shown.clear();
        CardWriter writer(devices, box);
        EXPECT_FALSE(writer.WriteImageToCard(image, DiscoverCards(devices).at(0))) << target;
        ASSERT_EQ(box.shown.size(), 1u) << target;
        EXPECT_EQ(box.shown[0].text, "Устройство недоступно\n" + reason) << target;
    }
    std::ifstream plain(inside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(plain), {}), std::string(4096, 'x'));
}

TEST_F(DiscoveryTest, NothingOutOfTheTreeIsLookedIntoOrUnmounted) {
    // A real folder beside the tree, with a file in it.
    const auto victim = std::filesystem::path(tree.root()).parent_path() / (tree.root().substr(tree.root().rfind('/') + 1) + "_victim");
    std::filesystem::create_directories(victim);
    std::ofstream(victim / "file") << "x";
    const std::string escape = "/../" + victim.filename().string();
    EXPECT_EQ(devices.listRoot(escape), platform::RootListing::Unlisted);
    std::string reason;
    EXPECT_FALSE(devices.unmount({"sdb1", escape}, &reason));
    EXPECT_EQ(reason, "ведёт за пределы " + tree.root());
    // A link inside the tree that leads out is refused the same way.
    std::filesystem::create_directories(tree.at("/media"));
    std::filesystem::create_directory_symlink(victim, tree.at("/media/CARD"));
    EXPECT_EQ(devices.listRoot("/media/CARD"), platform::RootListing::Unlisted);
    EXPECT_FALSE(devices.unmount({"sdb1", "/media/CARD"}, &reason));
    // What lies inside and is no mount point is left as it is.
    std::filesystem::create_directories(tree.at("/media/user/CARD"));
    EXPECT_TRUE(devices.unmount({"sdb1", "/media/user/CARD"}, &reason));
    std::filesystem::remove_all(victim);
}

// A card mounted for another user (a 0700 mount point) cannot be listed by
// this one: it may hold anything, so it counts as holding files.
TEST_F(DiscoveryTest, MountPointTheUserCannotListIsNotTakenForEmpty) {
    std::filesystem::create_directories(tree.at("/media/other/CARD"));
    std::filesystem::create_directories(tree.at("/media/user/EMPTY"));
    std::filesystem::create_directories(tree.at("/media/user/FULL"));
    std::ofstream(tree.at("/media/user/FULL/song.mp3")) << "x";
    std::filesystem::permissions(tree.at("/media/other/CARD"), std::filesystem::perms::owner_all);
    // What a user without root's rights sees, asked in a child process.
    const auto asUser = [&](const std::string& mountPoint) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(99);
            platform::SysfsBlockDevices user(tree.root());
            ::_exit(int(user.listRoot(mountPoint)));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    EXPECT_EQ(asUser("/media/other/CARD"), int(platform::RootListing::Unlisted));
    EXPECT_EQ(asUser("/media/user/EMPTY"), int(platform::RootListing::Empty));
    EXPECT_EQ(asUser("/media/user/FULL"), int(platform::RootListing::HoldsEntries));
    EXPECT_EQ(devices.listRoot("/media/nowhere"), platform::RootListing::Unlisted);

    // And the writer asks, naming it, as for files.
    tree.addDisk({.name = "sdb", .devNumber = "8:16"});
    tree.addPartition("sdb", "sdb1", "8:17");
    tree.mount("8:17", "/media/other/CARD", "/dev/sdb1");
    // As that user, who may not open the card either: the mount table
    // tells what it holds.
    struct AsUser : platform::SysfsBlockDevices {
        using SysfsBlockDevices::SysfsBlockDevices;
        platform::RootListing listRoot(const std::string&) override { return platform::RootListing::Unlisted; }
        std::unique_ptr<platform::DeviceFile> openForReading(const platform::BlockDevice&, bool,
                                                             platform::OpenError* error, std::string*) override {
            *error = platform::OpenError::NotPermitted;
            return nullptr;
        }
    } unlisted(tree.root());
    const std::string image = tree.root() + "/card.bix";
    std::ofstream(image) << testing::CardImageOfSize(0);
    box.answers = {platform::IDNO};
    CardWriter writer(unlisted, box);
    EXPECT_FALSE(writer.PrepareCard(image, DiscoverCards(unlisted).at(0)).has_value());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Устройство sdb содержит файлы на диске /media/other/CARD:\n Продолжить?\n"
                                 "Карта: Generic SD Reader, 2000 Мбайт\nВсё, что есть на карте, будет стёрто.");
}

TEST(DeviceNames, NaturalOrder) {
    const std::pair<const char*, const char*> less[] = {
        {"sdb", "sdc"}, {"sdc", "sdaa"}, {"sdz", "sdaa"}, {"mmcblk2", "mmcblk10"},
        {"sdb1", "sdb2"}, {"sdb2", "sdb10"}, {"mmcblk0p1", "mmcblk0p2"}, {"mmcblk9", "mmcblk10"},
    };
    for (const auto& [a, b] : less) {
        EXPECT_TRUE(platform::DeviceNameLess(a, b)) << a << " < " << b;
        EXPECT_FALSE(platform::DeviceNameLess(b, a)) << b << " < " << a;
    }
    EXPECT_FALSE(platform::DeviceNameLess("sdb", "sdb"));
}

TEST(MountTable, EscapedMountPointsAndSources) {
    const auto mounts = platform::ParseMountInfo(
        "36 25 8:17 / /media/user/MY\\040CARD rw,relatime shared:1 - vfat /dev/sdb1 rw\n"
        "37 25 0:40 / /mnt/pool rw - btrfs /dev/sdc2 rw\n");
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[0].mountPoint, "/media/user/MY CARD");
    EXPECT_EQ(mounts[0].devNumber, "8:17");
    EXPECT_EQ(mounts[1].source, "/dev/sdc2");
}

}  // namespace
}  // namespace loader::card
