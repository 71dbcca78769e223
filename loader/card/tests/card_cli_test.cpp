// `sndload devices` and `sndload write` on a prepared machine, where no
// device is touched: usage, refusals and questions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "loader/card/card_cli.h"
#include "loader/card/tests/fake_sysroot.h"

namespace loader::card {
namespace {

// Each test gets its own scratch tree, named after the test, holding a SATA system disk and a 99
// MiB card mounted at /media/user/CARD.
class CliTest : public ::testing::Test {
protected:
    CliTest()
        : tree(testing::ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        tree.addDisk({.name = "sda", .removable = false, .bus = testing::kSataBus, .devNumber = "8:0"});
        // 99 * 2048 sectors of 512 bytes are 103809024 bytes, exactly 99 MiB, which the listing
        // shows as "99 Мбайт".
        tree.addDisk({.name = "sdb", .sectors = 99 * 2048, .devNumber = "8:16", .vendor = "Kingston",
                      .model = "Card"});
        tree.addPartition("sdb", "sdb1", "8:17");
        tree.mount("8:17", "/media/user/CARD", "/dev/sdb1");
        imagePath = tree.root() + "/card.bix";
        // The file carries the "TRVL" mark, so it passes the first look at the image. Whether it
        // passes the full image check is left to each test.
        std::ofstream(imagePath, std::ios::binary) << "TRVL" << std::string(2000, 'v');
    }
    // Clears both streams so each call's output stands alone, and feeds answers as the command's
    // input for any questions.
    int write(QStringList arguments, const std::string& answers = "") {
        out.str("");
        err.str("");
        std::istringstream in(answers);
        return RunWriteCommand(QStringList{"--sysroot", QString::fromStdString(tree.root())} + arguments, out, err,
                               in, false);
    }

    testing::FakeSysroot tree;
    std::string imagePath;
    std::ostringstream out, err;
};

TEST_F(CliTest, DevicesListsWhatTheWindowOffers) {
    std::ostringstream listing;
    EXPECT_EQ(RunDevicesCommand({"--sysroot", QString::fromStdString(tree.root())}, listing, err), 0);
    // One tab-separated line per card: name, path, size, vendor and model, mount point. The SATA
    // disk sda is left out.
    EXPECT_EQ(listing.str(), "sdb\t/dev/sdb\t99 Мбайт\tKingston Card\t/media/user/CARD\n");
    EXPECT_EQ(RunDevicesCommand({"--bogus"}, listing, err), 2);
}

TEST_F(CliTest, BadUsage) {
    const auto image = QString::fromStdString(imagePath);
    EXPECT_EQ(write({image}), 2);                                            // no device
    EXPECT_EQ(write({"--device", "/dev/sdb"}), 2);                           // no image
    EXPECT_EQ(write({"--device", "/dev/sdb", image, image}), 2);             // two images
    EXPECT_EQ(write({"--device", "/dev/sdb", "--frobnicate", image}), 2);    // unknown option
    EXPECT_EQ(write({"--device", "/dev/sdb", "--device", "/dev/sdb", image}), 2);
    // Only the last call's error text is checked for the usage line.
    EXPECT_NE(err.str().find("usage:"), std::string::npos);
}

TEST_F(CliTest, DevicesTheWindowWouldNotOfferAreRefused) {
    // Even with --yes, a device the listing would not offer fails with status 1 and a pointer to
    // the devices command.
    EXPECT_EQ(write({"--device", "/dev/sda", "--yes", QString::fromStdString(imagePath)}), 1);
    EXPECT_EQ(out.str(), "/dev/sda: не карта памяти (sndload devices показывает карты)\n");
}

TEST_F(CliTest, BadImageIsRefused) {
    const std::string bad = tree.root() + "/bad.bix";
    // Three bytes cannot hold the four-byte mark.
    std::ofstream(bad) << "TRV";
    EXPECT_EQ(write({"--device", "/dev/sdb", "--yes", QString::fromStdString(bad)}), 1);
    EXPECT_NE(err.str().find("Файл неправильный"), std::string::npos);
}

TEST_F(CliTest, TheSameCardTwiceIsRefusedBeforeAnything) {
    const auto image = QString::fromStdString(imagePath);
    // The bare name and the full path name the same card, so both pairs count as the card given
    // twice.
    for (const QStringList& spellings : {QStringList{"sdb", "/dev/sdb"}, QStringList{"/dev/sdb", "/dev/sdb"}}) {
        EXPECT_EQ(write({"--device", spellings[0], "--device", spellings[1], "--yes", image}), 2);
        // rfind with position 0 only matches at the start, so this checks that the error begins
        // with the refusal line.
        EXPECT_EQ(err.str().rfind("sndload: Карта указана дважды: /dev/sdb\n", 0), 0u) << err.str();
        EXPECT_EQ(out.str(), "");
    }
}

TEST_F(CliTest, EveryFailureLineCarriesItsReason) {
    // The tree has no device node for the card: it cannot be looked at.
    EXPECT_EQ(write({"--device", "sdb", "--yes", QString::fromStdString(imagePath)}), 1);
    // The reason follows "не записано:" on the card's own line in the standard output.
    EXPECT_EQ(out.str(), "/dev/sdb: не записано: Устройство недоступно\n");
}

TEST_F(CliTest, DevicesShowsTheDevicesOwnTextsEscaped) {
    tree.addDisk({.name = "sdc", .devNumber = "8:32", .vendor = "Evil\x1b[2J", .model = "Card\nsdz\t/dev/sda"});
    tree.addPartition("sdc", "sdc1", "8:33");
    tree.mount("8:33", "/media/user/A\\012B", "/dev/sdc1");  // the mount table's own escape for a newline
    std::ostringstream listing;
    EXPECT_EQ(RunDevicesCommand({"--sysroot", QString::fromStdString(tree.root())}, listing, err), 0);
    // The escape character, newline and tab from the device's texts are shown as \x1b, \n and \t.
    // The mount table's octal \012 is decoded to a newline and then escaped the same way, so one
    // device's text cannot fake an extra line or column.
    EXPECT_EQ(listing.str(), "sdb\t/dev/sdb\t99 Мбайт\tKingston Card\t/media/user/CARD\n"
                             "sdc\t/dev/sdc\t2000 Мбайт\tEvil\\x1b[2J Card\\nsdz\\t/dev/sda\t/media/user/A\\nB\n");
}

}  // namespace
}  // namespace loader::card
