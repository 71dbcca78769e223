// `sndload read` and `sndload extract`: usage, exit statuses, damaged images,
// and a card image read back from a loop device presented as a card.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "loader/card/tests/fake_sysroot.h"
#include "loader/card/tests/loop_device.h"
#include "loader/cli/command_line.h"
#include "loader/cli/tests/cli_run.h"
#include "loader/image/card_layout.h"
#include "loader/image/tests/test_voices.h"
#include "platform/testing/hostile_files.h"
#include "voice/voice_file.h"

namespace loader::cli {
namespace {

using namespace loader::image::testing;
namespace fs = std::filesystem;

using testing::CliRun;
using testing::sndload;
using testing::Described;
using testing::ExpectOutcome;

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A card image of two voices for the model.
std::string builtImage(const std::string& dir, const char* model) {
    const std::string a = WriteAdpcmVoice(dir + "/Утка.trv", 5001);
    const std::string b = WriteTestVoice(dir + "/Гусь.trv", 700, 2, 1400);
    const std::string image = dir + "/card" + model + ".bix";
    EXPECT_EQ(sndload({"build", "--model", model, a, b, "--output", image}).status, 0);
    return image;
}

TEST(ExtractCli, UsageAndExitStatuses) {
    const std::string dir = FreshFolder("cli_extract_usage");
    const std::string image = builtImage(dir, "A");
    const std::string voice = dir + "/Утка.trv";
    const std::string text = dir + "/notes.txt";
    platform::testing::WriteText(text, "not a card image");
    const std::string out = dir + "/voices";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string text;  // a success: all of stdout; a failure: part of stderr
    };
    const Case cases[] = {
        {{"extract", image, "--to", out}, 0, out + ": 2 voices, Тарвел-А\n"},
        // Names are printed escaped: each message stays one line.
        {{"extract", image, "--to", out + "\nx"}, 0, out + "\\nx: 2 voices, Тарвел-А\n"},
        {{"extract"}, 2, "no --to given"},
        {{"extract", image}, 2, "no --to given"},
        {{"extract", "--to", out}, 2, "no image or --device given"},
        {{"extract", image, "--device", "/dev/sdz", "--to", out}, 2, "not both"},
        {{"extract", image, image, "--to", out}, 2, "unexpected argument " + image},
        {{"extract", image, "--to"}, 2, "--to needs a folder"},
        {{"extract", "--frobnicate", image, "--to", out}, 2, "unknown option --frobnicate"},
        {{"read"}, 2, "no image file given"},
        {{"read", dir + "/x.bix"}, 2, "no --device given"},
        {{"read", "--device", "/dev/sdz"}, 2, "no image file given"},
        {{"read", "--device"}, 2, "--device needs a device path"},
        {{"read", "--device", "a", "--device", "b", dir + "/x.bix"}, 2, "more than one --device"},
        {{"extract", dir + "/missing.bix", "--to", out}, 1, "Файл " + dir + "/missing.bix не найден"},
        {{"extract", text, "--to", out}, 1, "Файл " + text + " - не образ карты"},
        // A voice file carries the same mark as an image, but no directory.
        {{"extract", voice, "--to", out}, 1, "Образ повреждён: "},
        {{"extract", dir, "--to", out}, 1, "не обычный файл"},
        {{"read", "--device", "/dev/sdzz", "--sysroot", dir + "/noroot", dir + "/x.bix"}, 1,
         "/dev/sdzz: не карта памяти"},
        {{"extract", "--device", "sdzz", "--sysroot", dir + "/noroot", "--to", out}, 1, "sdzz: не карта памяти"},
    };
    for (const Case& c : cases) {
        fs::remove_all(out);
        fs::remove_all(out + "\nx");
        const CliRun r = sndload(c.args);
        SCOPED_TRACE(Described(c.args, r));
        ExpectOutcome(r, c.status, c.text);
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(out));
        }
    }
    ASSERT_EQ(sndload({"extract", image, "--to", out}).status, 0);
    EXPECT_EQ(platform::testing::FolderEntries(out), (std::set<std::string>{"01.trv", "02.trv", "voices.txt"}));
    // Into a folder that holds anything, nothing goes.
    const CliRun again = sndload({"extract", image, "--to", out});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "Папка " + out + " не пуста\n");
}

// Тарвел-Б: the names the device showed come back from the menu items into
// the file names, and building the list again gives the same image byte for
// byte. A picture that gives no name keeps the number, and stderr says so.
TEST(ExtractCli, NamesComeBackAndBuildTheSameImage) {
    const std::string dir = FreshFolder("cli_extract_names");
    const std::string voice = WriteAdpcmVoice(dir + "/v.trv", 1001);
    struct Case {
        std::string shown;     // the table's file name
        std::string extracted; // empty: cut at the edge, checked by the image only
    };
    const Case cases[] = {
        {"Сова.trv", "Сова [01].trv"},
        {"Owl 2.trv", "Owl 2 [02].trv"},
        {"Гусь#зов.trv", "Гусь#зов [03].trv"},
        {".trv", "[04].trv"},
        {"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ.trv", ""},
        {"Nr 12345.trv", "Nr 12345 [06].trv"},
    };
    std::vector<std::string> args = {"build", "--model", "B", "--output", dir + "/card.bix"};
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.shown;
        fs::copy_file(voice, path, fs::copy_options::overwrite_existing);
        args.push_back(path);
    }
    ASSERT_EQ(sndload(args).status, 0);
    const std::string out = dir + "/voices";
    const CliRun extracted = sndload({"extract", dir + "/card.bix", "--to", out});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(extracted.err, "");
    std::set<std::string> files = platform::testing::FolderEntries(out);
    for (const Case& c : cases) {
        if (c.extracted.empty()) continue;
        EXPECT_TRUE(files.count(c.extracted)) << c.extracted;
    }
    ASSERT_EQ(sndload({"build", "--model", "B", "--list", out + "/voices.txt", "--output", dir + "/again.bix"}).status, 0);
    EXPECT_TRUE(ReadAll(dir + "/card.bix") == ReadAll(dir + "/again.bix"));

    // Voice 2's plain menu item with a stray pixel: its name is not read.
    auto bytes = ReadAll(dir + "/card.bix");
    bytes[(image::kNameAreaStart + 2) * 512 + 40] ^= 0x10;
    writeBytes(dir + "/stray.bix", bytes);
    const CliRun stray = sndload({"extract", dir + "/stray.bix", "--to", dir + "/stray"});
    EXPECT_EQ(stray.status, 0);
    EXPECT_EQ(stray.err, "Голос 2: имя не прочитано с картинки\n");
    EXPECT_TRUE(fs::exists(dir + "/stray/02.trv"));
    EXPECT_TRUE(fs::exists(dir + "/stray/Сова [01].trv"));
}

// A record that cannot become a voice is named and skipped; the others are
// written and the exit status tells that not all were.
TEST(ExtractCli, SkippedRecordsAreNamedAndFailTheRun) {
    const std::string dir = FreshFolder("cli_extract_skip");
    const std::string a = WriteAdpcmVoice(dir + "/a.trv", 1001);
    const std::string odd = WriteTestVoice(dir + "/odd.trv", 700, 7, 1234);
    const std::string image = dir + "/card.bix";
    ASSERT_EQ(sndload({"build", "--model", "A", a, odd, a, "--output", image}).status, 0);
    const std::string out = dir + "/voices";
    const CliRun r = sndload({"extract", image, "--to", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Запись 2 пропущена: неизвестная кодировка 7\n");
    EXPECT_EQ(r.out, out + ": 2 voices, Тарвел-А\n");
    EXPECT_EQ(platform::testing::FolderEntries(out), (std::set<std::string>{"01.trv", "03.trv", "voices.txt"}));
}

// An image whose directory names its records in another order than they
// lie is whole: inspect passes it and extract takes its voices out, in
// directory order.
TEST(ExtractCli, EntriesOutOfRecordOrderAreInspectedAndExtractedAlike) {
    const std::string dir = FreshFolder("cli_extract_out_of_order");
    for (const char* model : {"A", "B"}) {
        SCOPED_TRACE(model);
        auto bytes = ReadAll(builtImage(dir, model));  // Утка (5001 samples) first, Гусь (700) after it
        std::swap_ranges(bytes.begin() + 16, bytes.begin() + 32, bytes.begin() + 32);
        const std::string swapped = dir + "/swapped" + model + ".bix";
        writeBytes(swapped, bytes);
        const CliRun inspected = sndload({"inspect", swapped});
        EXPECT_EQ(inspected.status, 0) << inspected.out;
        EXPECT_NE(inspected.out.find("\nconsistent\n"), std::string::npos) << inspected.out;
        const std::string out = dir + "/voices" + model;
        const CliRun extracted = sndload({"extract", swapped, "--to", out});
        ASSERT_EQ(extracted.status, 0) << extracted.err;
        const int32_t samples[] = {700, 5001};
        for (int k = 0; k < 2; ++k) {
            // The names stay with their directory slots, as the menu shows them.
            const std::string names[] = {"Утка [01].trv", "Гусь [02].trv"};
            const auto file = ReadAll(out + "/" + (model == std::string("B") ? names[k] : "0" + std::to_string(k + 1) + ".trv"));
            ASSERT_GE(file.size(), voice::kVoiceHeaderSize);
            EXPECT_EQ(voice::VoiceFileHeader::fromBytes({file.data(), voice::kVoiceHeaderSize}).sampleCount,
                      samples[k]);
        }
    }
}

TEST(ExtractCli, DamagedImagesGiveOneLineAndLeaveTheFolderEmpty) {
    const std::string dir = FreshFolder("cli_extract_damaged");
    const auto image = ReadAll(builtImage(dir, "A"));  // records at 64 (5 blocks) and 69 (3 blocks)
    struct Case {
        std::string reason;
        std::size_t size;                      // cut to this size; 0: whole
        std::vector<std::pair<std::size_t, uint8_t>> bytes;  // then these bytes set
    };
    const Case cases[] = {
        {"образ обрезан", 30000, {}},
        {"запись 2 выходит за конец образа", 71 * 512, {}},
        {"записи 1 и 2 перекрываются", 0, {{32, 64}}},
        {"голосов больше, чем допускает модель", 0, {{4, 100}, {6, 100}}},
        // Entry 1 claims 5120 samples, in the directory and in its record:
        // 2560 bytes, one block more than it has before entry 2.
        {"данные записи 1 длиннее её места", 0, {{16 + 3, 0x00}, {64 * 512, 0x00}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        auto damaged = image;
        if (c.size) damaged.resize(c.size);
        for (const auto& [offset, value] : c.bytes) damaged[offset] = value;
        writeBytes(dir + "/damaged.bix", damaged);
        for (const bool folderThere : {false, true}) {
            const std::string out = dir + "/out";
            fs::remove_all(out);
            if (folderThere) fs::create_directory(out);
            const CliRun r = sndload({"extract", dir + "/damaged.bix", "--to", out});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "Образ повреждён: " + c.reason + "\n");
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(fs::exists(out), folderThere);
            if (folderThere) {
                EXPECT_TRUE(fs::is_empty(out));
            }
        }
    }
}

using card::testing::FakeSysroot;
using card::testing::LoopDevice;

// Writes bytes onto a device from its start and waits until they are there.
bool writeDevice(const std::string& device, const std::vector<uint8_t>& bytes, uint64_t at = 0) {
    const int fd = ::open(device.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::pwrite(fd, bytes.data(), bytes.size(), off_t(at)) == ssize_t(bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

TEST(CardReadCli, ReadsTheImageBackFromALoopDevice) {
    const fs::path dir = card::testing::ScratchFolder("read_loop");
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string why;
    // Two loop devices: the card, and another device its node could be
    // swapped for.
    auto loop = LoopDevice::Attach(dir / "card.img", 8 << 20, &why);
    if (!loop) GTEST_SKIP() << "no loop device: " << why;
    auto other = LoopDevice::Attach(dir / "other.img", 1 << 20, &why);
    if (!other) GTEST_SKIP() << "no second loop device: " << why;

    const std::string image = builtImage(dir.string(), "B");
    const auto bytes = ReadAll(image);
    ASSERT_TRUE(writeDevice(loop->path, bytes));
    // A card that holds the image's start and is ten sectors short of its end.
    const std::size_t smallBytes = (bytes.size() / 512 - 10) * 512;
    auto small = LoopDevice::Attach(dir / "small.img", smallBytes, &why);
    if (!small) GTEST_SKIP() << "no third loop device: " << why;
    ASSERT_TRUE(writeDevice(small->path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + smallBytes)));
    // Whatever lies on the card after the image is not read.
    ASSERT_TRUE(writeDevice(loop->path, std::vector<uint8_t>(64 * 1024, 0x5A), bytes.size()));

    FakeSysroot tree(dir / "root");
    tree.addDisk({.name = "sdy", .sectors = (8 << 20) / 512, .devNumber = loop->devNumber});
    tree.deviceNode("sdy", loop->path);
    // The same device again, as a fixed disk: never offered.
    tree.addDisk({.name = "sda", .sectors = (8 << 20) / 512, .removable = false, .bus = card::testing::kSataBus,
                  .devNumber = loop->devNumber});
    tree.deviceNode("sda", loop->path);
    const std::string root = tree.root();
    const std::string out = (dir / "read.bix").string();

    CliRun r = sndload({"read", "--device", "/dev/sdy", out, "--sysroot", root});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, out + ": 2 voices, Тарвел-Б, " + std::to_string(bytes.size()) + " bytes\n");
    EXPECT_TRUE(ReadAll(out) == bytes);

    // The voices straight from the card are those of the image file.
    const std::string fromFile = (dir / "from_file").string(), fromCard = (dir / "from_card").string();
    ASSERT_EQ(sndload({"extract", image, "--to", fromFile}).status, 0);
    r = sndload({"extract", "--device", "sdy", "--sysroot", root, "--to", fromCard});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, fromCard + ": 2 voices, Тарвел-Б\n");
    for (const char* name : {"01.trv", "02.trv", "01.png", "02.png", "voices.txt"})
        EXPECT_TRUE(ReadAll(fromFile + "/" + name) == ReadAll(fromCard + "/" + name)) << name;
    // The card named as an image file is refused: a card is read through
    // --device, which reads only what its image holds and only from a card.
    const std::string asImage = (dir / "as_image").string();
    r = sndload({"extract", loop->path, "--to", asImage});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Это устройство; укажите его через --device\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(asImage));

    struct Refusal {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> args;
        std::string error;
    };
    const Refusal refusals[] = {
        {"a device `devices` does not offer", [] {}, {"read", "--device", "/dev/sda"},
         "/dev/sda: не карта памяти (sndload devices показывает карты)\n"},
        {"the card's node swapped for another device", [&] { tree.deviceNode("sdy", other->path); },
         {"read", "--device", "/dev/sdy"},
         "Устройство недоступно; /dev/sdy ведёт за пределы " + root + ": " + other->path + "\n"},
        {"a card smaller than its image", [&] {
             tree.deviceNode("sdy", small->path);
             tree.setValue("sdy", "dev", small->devNumber);
             tree.setSectors("sdy", bytes.size() / 512 - 10);
         },
         {"read", "--device", "/dev/sdy"}, "Образ повреждён: запись 9 выходит за конец карты\n"},
        {"a blank card", [&] {
             tree.deviceNode("sdy", loop->path);
             tree.setValue("sdy", "dev", loop->devNumber);
             tree.setSectors("sdy", (8 << 20) / 512);
             ASSERT_TRUE(writeDevice(loop->path, std::vector<uint8_t>(512, 0)));
         },
         {"read", "--device", "/dev/sdy"}, "На карте нет образа\n"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        refusal.change();
        fs::remove(out);
        std::vector<std::string> args = refusal.args;
        args.insert(args.end(), {out, "--sysroot", root});
        r = sndload(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, refusal.error);
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(platform::testing::TemporariesIn(dir.string()), 0);
    }
    loop.reset();
    other.reset();
    small.reset();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace loader::cli
