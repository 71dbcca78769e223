/*
 * Tests of the card image builder on disk: the built-in alarm and timer voices, the header,
 * directory and record layout of both models, the screen pictures and fills, the pre-build checks,
 * failure paths that must leave any older image untouched, and a round trip through the loader's
 * own inspection. Each build runs CardImageBuilder with a scripted message box, so every error it
 * would show is captured instead of shown, and the written file is read back whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "loader/image/build_checks.h"
#include "loader/image/card_builder.h"
#include "loader/image/card_image_report.h"
#include "loader/image/memory_image_reader.h"
#include "loader/image/pictures/screen_bitmap.h"
#include "loader/image/tests/test_voices.h"
#include "loader/resources/voices/builtin_voices.h"
#include "platform/testing/hostile_files.h"
#include "platform/testing/scripted_message_box.h"
#include "voice/voice_file.h"

namespace loader::image {
namespace {

using namespace loader::image::testing;

// Copies block n; the image must hold at least n + 1 whole blocks.
std::vector<uint8_t> block(const std::vector<uint8_t>& image, uint32_t n) {
    return {image.begin() + n * 512, image.begin() + (n + 1) * 512};
}
// An empty range (from == to) counts as matching.
bool allBytes(const std::vector<uint8_t>& image, uint64_t from, uint64_t to, uint8_t value) {
    for (uint64_t i = from; i < to; ++i)
        if (image[i] != value) return false;
    return true;
}

struct Built {
    bool ok;
    std::vector<uint8_t> image;
    std::vector<platform::testing::ShownBox> shown;
};

// Writes out.bix in dir, replacing any earlier build there; the file is read back only on success,
// so image stays empty after a failure.
Built build(const std::string& dir, const std::vector<VoiceSource>& voices, DeviceModel model) {
    platform::testing::ScriptedMessageBox box;
    CardImageBuilder builder(box);
    const std::string path = dir + "/out.bix";
    const bool ok = builder.BuildCardImage(path, voices, model);
    return {ok, ok ? ReadAll(path) : std::vector<uint8_t>{}, box.shown};
}

TEST(BuiltinVoices, HeadersOfAlarmAndTimer) {
    struct Case {
        const char* name;
        int32_t samples, dataLength, durationMs;
    };
    // Each data length is twice the sample count (647742 = 2 × 323871), as the 16-bit samples read
    // below need.
    for (const Case& c : {Case{"ALARMSOUND", 323871, 647742, 14688},
                          Case{"TIMERSOUND", 19962, 39924, 905}}) {
        const auto bytes = resources::voices::EmbeddedFile(c.name);
        ASSERT_EQ(bytes.size(), 512u + c.dataLength) << c.name;
        const auto h = voice::VoiceFileHeader::fromBytes(bytes);
        EXPECT_TRUE(h.magicOk);
        EXPECT_EQ(h.sampleCount, c.samples);
        EXPECT_EQ(h.dataLength, c.dataLength);
        EXPECT_EQ(h.durationMs, c.durationMs);
        EXPECT_EQ(h.encoding, 2);
        // Not silence: the signal swings well away from zero.
        int16_t peak = 0;
        // Samples start after the 512-byte header and are read low byte first; i + 1 < size skips
        // an odd trailing byte.
        for (std::size_t i = 512; i + 1 < bytes.size(); i += 2)
            peak = std::max<int16_t>(peak, static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
        EXPECT_GT(peak, 16000) << c.name;
    }
}

TEST(CardImage, HeaderAndDirectoryOfBothModels) {
    const std::string dir = FreshFolder("header");
    const std::string v = WriteAdpcmVoice(dir + "/Утка.trv", 19962);  // D = 9981
    // A record is a 4-byte prefix plus the data, rounded up to blocks: (9981 + 4 + 511) / 512 =
    // 20.
    const uint32_t recordBlocks = (9981 + 4 + 511) / 512;
    const auto alarmBlocks = static_cast<uint32_t>(RecordBlocks(647742));
    const auto timerBlocks = static_cast<uint32_t>(RecordBlocks(39924));
    struct Case {
        DeviceModel model;
        uint8_t entryCount;
        uint32_t firstData;
        uint32_t lastEntry;  // directory slots written
        uint32_t totalBlocks;
    };
    // TarvelB's data starts after two name-picture blocks per entry from block 256 (256 + 2 × 6 =
    // 268); its 8 written slots are the voice, five function entries, then alarm and timer.
    const Case cases[] = {
        {DeviceModel::TarvelA, 1, 64, 1, 64 + recordBlocks},
        {DeviceModel::TarvelB, 6, 268, 8, 268 + recordBlocks + alarmBlocks + timerBlocks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ModelName(c.model));
        const Built b = build(dir, {{"Утка.trv", v}}, c.model);
        ASSERT_TRUE(b.ok);
        EXPECT_TRUE(b.shown.empty());
        const auto& img = b.image;
        ASSERT_EQ(img.size(), uint64_t{c.totalBlocks} * 512);
        // Bytes 4 and 5 hold the voice count (1 here), byte 6 the entry count.
        const std::vector<uint8_t> header = {'T', 'R', 'V', 'L', 1, 0, c.entryCount, 0,
                                             0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        EXPECT_EQ(std::vector<uint8_t>(img.begin(), img.begin() + 16), header);
        EXPECT_EQ(GetUint24(&img[16]), c.firstData);
        // Entry 1's bytes 3 to 6 are its record prefix: 0x1000000 − 19962 = 0xFFB206, stored low
        // byte first as 06 B2 FF, then the encoding byte.
        EXPECT_EQ(std::vector<uint8_t>(img.begin() + 19, img.begin() + 23),
                  std::vector<uint8_t>({0x06, 0xB2, 0xFF, 0x00}));
        // Slot 0 is the header; unused slots up to byte 16384 are zero, and the next 16384 bytes
        // are 0xFF.
        EXPECT_TRUE(allBytes(img, 16 * (c.lastEntry + 1), 16384, 0x00));
        EXPECT_TRUE(allBytes(img, 16384, 32768, 0xFF));
        if (c.model == DeviceModel::TarvelB) {
            for (uint32_t j = 1; j <= 5; ++j) {
                // Function entry j holds only its first byte, 18, 20, … 26 for j = 1 to 5.
                EXPECT_EQ(img[16 * (1 + j)], 16 + 2 * j);
                EXPECT_TRUE(allBytes(img, 16 * (1 + j) + 1, 16 * (2 + j), 0));
            }
            // The built-in alarm record follows the one user voice, the timer follows the alarm.
            const uint32_t alarm = c.firstData + recordBlocks;
            EXPECT_EQ(GetUint24(&img[16 * 7]), alarm);
            EXPECT_EQ(GetUint24(&img[16 * 8]), alarm + alarmBlocks);
            EXPECT_EQ(img[16 * 7 + 6], 2);
            EXPECT_EQ(GetUint24(&img[16 * 7 + 3]), (0x1000000u - 323871) & 0xFFFFFF);
            // The alarm record carries the built-in voice's data unchanged.
            const auto alarmFile = resources::voices::EmbeddedFile("ALARMSOUND");
            // Skips the record's 4-byte prefix before comparing.
            EXPECT_EQ(0, std::memcmp(&img[alarm * 512 + 4], alarmFile.data() + 512, 647742));
        }
    }
}

TEST(CardImage, VoiceRecordLayoutAndPadding) {
    const std::string dir = FreshFolder("records");
    struct Case {
        const char* name;
        int32_t samples;
        uint8_t encoding;
        int32_t dataLength;
        int64_t actual;
    };
    // An actual of −1 writes all dataLength bytes to the file.
    const Case cases[] = {
        {"exact.trv", 508, 1, 508, -1},    // D + 4 fills one block exactly
        {"empty.trv", 0, 0, 0, -1},        // only the prefix
        {"short.trv", 500, 2, 1000, 300},  // file ends early: 0xFF up to D
        {"long.trv", 3000, 0, 1500, -1},
    };
    std::vector<VoiceSource> voices;
    for (const Case& c : cases) {
        voices.push_back({c.name, WriteTestVoice(dir + "/" + c.name, c.samples, c.encoding,
                                                 c.dataLength, c.actual)});
    }
    const Built b = build(dir, voices, DeviceModel::TarvelA);
    ASSERT_TRUE(b.ok);
    // On TarvelA records begin at block 64 and follow each other with no gap.
    uint32_t start = 64;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const uint8_t* entry = &b.image[16 * (k + 1)];
        EXPECT_EQ(GetUint24(entry), start);
        const uint64_t at = uint64_t{start} * 512;
        // The record's first 4 bytes repeat the directory entry's bytes 3 to 6.
        EXPECT_EQ(0, std::memcmp(&b.image[at], entry + 3, 4));
        const uint64_t have = c.actual < 0 ? c.dataLength : c.actual;
        for (uint64_t i = 0; i < uint64_t(c.dataLength); ++i)
            ASSERT_EQ(b.image[at + 4 + i], i < have ? TestDataByte(i) : 0xFF) << i;
        const uint32_t blocks = static_cast<uint32_t>(RecordBlocks(c.dataLength));
        // After the data, the rest of the record's last block is zero; "exact" has none (4 + 508 =
        // 512).
        EXPECT_TRUE(allBytes(b.image, at + 4 + c.dataLength, at + blocks * 512, 0));
        start += blocks;
    }
    // Zero samples give 0, not 0x1000000: the negation is kept to 24 bits.
    EXPECT_EQ(GetUint24(&b.image[16 * 1 + 3]), (0x1000000u - 508));
    EXPECT_EQ(GetUint24(&b.image[16 * 2 + 3]), 0u);
    EXPECT_EQ(b.image.size(), uint64_t{start} * 512);
}

TEST(CardImage, ScreenPicturesFillsAndLayoutBlocks) {
    const std::string dir = FreshFolder("pictures");
    const std::vector<VoiceSource> voices = {
        {"Утка кряква.trv", WriteAdpcmVoice(dir + "/a.trv", 100)},
        {"Вальдшнеп#хорканье.trv", WriteAdpcmVoice(dir + "/b.trv", 100)}};
    const Built b = build(dir, voices, DeviceModel::TarvelB);
    ASSERT_TRUE(b.ok);
    const auto& img = b.image;
    // Unused picture blocks between the picture groups are filled with 0xFF; block 133 alone is
    // zero.
    for (auto [from, to] : {std::pair{80, 96}, {110, 128}, {136, 192}, {206, 256}})
        EXPECT_TRUE(allBytes(img, from * 512, to * 512, 0xFF)) << from;
    EXPECT_TRUE(allBytes(img, 133 * 512, 134 * 512, 0x00));
    struct Pic {
        uint32_t block;
        int w, h;
    };
    std::vector<Pic> pics;
    // Blocks 64 to 73 and 96 to 106 hold one picture each, of the given widths and heights.
    for (uint32_t i = 0; i < 10; ++i) pics.push_back({64 + i, 49, 28});
    for (uint32_t i = 0; i < 11; ++i) pics.push_back({96 + i, 15, 28});
    for (Pic p : {Pic{74, 49, 16}, {75, 49, 16}, {76, 16, 13}, {77, 22, 13}, {78, 23, 15},
                  {79, 16, 13}, {107, 5, 5}, {108, 35, 15}, {109, 35, 8}, {128, 64, 128},
                  {131, 48, 90}, {134, 35, 8}, {135, 37, 43}})
        pics.push_back(p);
    // With two voices, 7 entries take 14 name-picture blocks from 256.
    for (uint32_t k = 0; k < 14; ++k) pics.push_back({256 + k, 64, 32});
    for (const Pic& p : pics) {
        SCOPED_TRACE(p.block);
        const uint64_t at = uint64_t{p.block} * 512;
        EXPECT_EQ(img[at], p.w);
        EXPECT_EQ(img[at + 1], p.h);
        // Bytes past a picture's data but within its cleared blocks must be zero.
        EXPECT_TRUE(allBytes(img, at + ScreenBitmapSize(p.w, p.h), at + ClearedBytesFor(p.w, p.h), 0));
    }
    // The five bytes after the 5 x 5 picture's size bytes are all zero.
    EXPECT_TRUE(allBytes(img, 107 * 512 + 2, 107 * 512 + 7, 0)) << "the small full stop";
    for (uint32_t i = 0; i < 14; ++i) {
        const LayoutBlock& lb = ScreenLayoutBlocks()[i];
        const auto got = block(img, 192 + i);
        EXPECT_EQ(0, std::memcmp(got.data(), lb.bytes, lb.size)) << 192 + i;
        // Blocks 192 to 205 hold the fixed layout bytes, zero after their length.
        EXPECT_TRUE(allBytes(got, lb.size, 512, 0));
    }
    // Name pictures: the voices' items, then each function label twice.
    std::array<uint8_t, 512> expected{};
    RenderNameLabel(expected.data(), 2, "Вальдшнеп#хорканье", true);
    // Voice 2's framed item is at 259, voice 1's unframed one at 256: two blocks per entry.
    EXPECT_EQ(block(img, 259), std::vector<uint8_t>(expected.begin(), expected.end()));
    RenderNameLabel(expected.data(), 1, "Утка кряква", false);
    EXPECT_EQ(block(img, 256), std::vector<uint8_t>(expected.begin(), expected.end()));
    for (uint32_t j = 0; j < 5; ++j) {
        ConvertResourcePicture(expected.data(), LabelResourceNames[j]);
        const std::vector<uint8_t> want(expected.begin(), expected.end());
        // Each function label takes both blocks of its entry, the same picture twice.
        EXPECT_EQ(block(img, 256 + 2 * (2 + j)), want) << LabelResourceNames[j];
        EXPECT_EQ(block(img, 256 + 2 * (2 + j) + 1), want) << LabelResourceNames[j];
    }
}

TEST(BuildChecks, VoiceCountAndCapacity) {
    const uint64_t cap = kDefaultCardCapacity;
    struct Case {
        uint64_t voices, bytes;
        DeviceModel model;
        const char* message;  // nullptr: passes
    };
    // 5 << 32 has zero low 32 bits, so only a check of the full 64-bit size rejects it.
    const Case cases[] = {
        {100, 512, DeviceModel::TarvelA, "Превышено допустимое количество голосов"},
        {100, 512, DeviceModel::TarvelB, nullptr},
        {99, 512, DeviceModel::TarvelA, nullptr},
        {250, 512, DeviceModel::TarvelB, nullptr},
        {251, 512, DeviceModel::TarvelB, "Превышено допустимое количество голосов"},
        {1, cap, DeviceModel::TarvelA, nullptr},
        {1, cap + 1, DeviceModel::TarvelA, "Превышен максимальный объем"},
        {1, uint64_t{5} << 32, DeviceModel::TarvelB, "Превышен максимальный объем"},
    };
    EXPECT_EQ(cap, 2097146880u);
    for (const Case& c : cases) {
        platform::testing::ScriptedMessageBox box;
        const bool ok = CheckBeforeBuild(c.voices, c.bytes, cap, c.model, box);
        EXPECT_EQ(ok, c.message == nullptr) << c.voices << " " << c.bytes;
        if (c.message) {
            ASSERT_EQ(box.shown.size(), 1u);
            EXPECT_EQ(box.shown[0].text, c.message);
            EXPECT_EQ(box.shown[0].caption, "Ошибка");
        } else {
            EXPECT_TRUE(box.shown.empty());
        }
    }
}

// Cancels, or deletes a voice file, when the build reaches a given row.
class ScriptedObserver : public BuildObserver {
public:
    int cancelAtRow = 0;
    std::string deleteAtRow2;
    std::vector<std::string> calls;
    int row = 0;
    void showBusyPanel(bool v) override { calls.push_back(v ? "busy" : "idle"); }
    void setBuildInProgress(bool v) override { calls.push_back(v ? "building" : "built"); }
    // True once the last started row is one below cancelAtRow; the default 0 never matches, as row
    // is never negative.
    bool processPendingAndCheckCancel() override { return row + 1 == cancelAtRow; }
    void voiceStarted(int r) override {
        row = r;
        // Deleting the file only when row 2 starts lets it pass every check made before writing.
        if (r == 2 && !deleteAtRow2.empty()) std::filesystem::remove(deleteAtRow2);
    }
    void buildEnded() override { calls.push_back("ended"); }
};

TEST(CardImageBuilder, FailuresLeaveNoFileAndKeepAnOlderOne) {
    struct Case {
        const char* what;
        bool cancel, deleteVoice, negativeLength, negativeSamples, cutHeader, hugeImage, fullDisk;
        const char* message;  // start of the message; nullptr: none
        bool tooManySamples = false, shortData = false, fifoVoice = false;
        bool cancelAfterLastVoice = false;
    };
    const Case cases[] = {
        {"Esc", true, false, false, false, false, false, false, nullptr},
        {"voice gone", false, true, false, false, false, false, false, "Ошибка чтения файла "},
        {"negative length", false, false, true, false, false, false, false, "Файл "},
        {"negative samples", false, false, false, true, false, false, false, "Файл "},
        {"header cut short", false, false, false, false, true, false, false, "Файл "},
        {"24-bit blocks", false, false, false, false, false, true, false, "Образ слишком велик"},
        {"full disk", false, false, false, false, false, false, true, "Ошибка записи файла образа"},
        // The directory keeps 24 bits of sample count; inspect would reject more.
        {"2^24 samples", false, false, false, false, false, false, false,
         "Файл ", true},
        {"data short for its samples", false, false, false, false, false, false, false,
         "Файл ", false, true},
        {"FIFO as a voice", false, false, false, false, false, false, false,
         "Файл ", false, false, true},
        // Esc while the last voice and the pictures go in: no image either.
        {"Esc after the last voice", false, false, false, false, false, false, false, nullptr, false, false, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = FreshFolder("fail");
        std::vector<VoiceSource> voices;
        // Five voices of 2e9 bytes put the sixth past block 16777215.
        for (int i = 1; i <= (c.hugeImage ? 6 : 3); ++i) {
            const std::string p = dir + "/v" + std::to_string(i) + ".trv";
            if (c.hugeImage) {
                // Each file holds only 10 data bytes, so the 2e9-byte lengths exist only in the
                // headers.
                WriteTestVoice(p, 1000000, 2, 2000000000, 10);
            } else if (i == 2 && c.tooManySamples) {
                // 2^24 is one past the 24-bit maximum 0xFFFFFF.
                WriteTestVoice(p, 1 << 24, 1, 1 << 24, 100);
            } else if (i == 2 && c.shortData) {
                WriteTestVoice(p, 1001, 0, 500, 500);
            } else if (i == 2 && c.fifoVoice) {
                // A named pipe with no writer would block a reader; the Deadline below bounds
                // that.
                ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
            } else if (i == 2 && c.negativeLength) {
                WriteTestVoice(p, 100, 1, -5, 100);
            } else if (i == 2 && c.negativeSamples) {
                WriteTestVoice(p, -100, 1, 100, 100);
            } else if (i == 2 && c.cutHeader) {
                WriteAdpcmVoice(p, 300000);
                // 300 bytes is shorter than the 512-byte voice header.
                std::filesystem::resize_file(p, 300);
            } else {
                WriteAdpcmVoice(p, 300000);
            }
            // Every voice shares the display name, so errors must name the file by path.
            voices.push_back({"v.trv", p});
        }
        const std::string path = dir + "/card.bix";
        // The older file at the target; every failing build must leave its bytes as they are.
        WriteTestVoice(path, 1, 1, 1);  // an older file that must survive
        const auto older = ReadAll(path);
        platform::testing::ScriptedMessageBox box;
        ScriptedObserver observer;
        // Cancels after row 1 starts; 4 cancels only after the third and last voice.
        if (c.cancel) observer.cancelAtRow = 2;
        if (c.cancelAfterLastVoice) observer.cancelAtRow = 4;
        if (c.deleteVoice) observer.deleteAtRow2 = voices[1].path;
        CardImageBuilder builder(box, &observer);
        {
            // A disk that takes 100000 bytes and then is full.
            std::optional<platform::testing::FileSizeLimit> full;
            // The limit and deadline end with this block, so reading back below is not limited.
            if (c.fullDisk) full.emplace(100000);
            platform::testing::Deadline deadline(60);  // a FIFO voice must not block the build
            EXPECT_FALSE(builder.BuildCardImage(path, voices, DeviceModel::TarvelB));
        }
        // Any observer call means the build got past its checks into the busy stage.
        const bool opened = !observer.calls.empty();
        // Whatever stops the build, the commands it held off are free again.
        EXPECT_LE(std::count(observer.calls.begin(), observer.calls.end(), "building"),
                  std::count(observer.calls.begin(), observer.calls.end(), "built"));
        EXPECT_EQ(ReadAll(path), older);
        EXPECT_EQ(platform::testing::FolderEntries(dir).count("card.bix"), 1u);
        for (const auto& name : platform::testing::FolderEntries(dir))
            EXPECT_EQ(name.find(".part"), std::string::npos) << name;
        if (c.message) {
            ASSERT_EQ(box.shown.size(), 1u);
            // rfind at 0 tests that the text starts with the message.
            EXPECT_EQ(box.shown[0].text.rfind(c.message, 0), 0u) << box.shown[0].text;
            EXPECT_EQ(box.shown[0].caption, "Ошибка");
        } else {
            EXPECT_TRUE(box.shown.empty());
        }
        if (c.deleteVoice || c.negativeLength || c.negativeSamples || c.cutHeader ||
            c.tooManySamples || c.shortData || c.fifoVoice) {
            // voices[1] is the row-2 voice that each of these cases spoils.
            EXPECT_NE(box.shown[0].text.find(voices[1].path), std::string::npos);
        }
        // Header problems and oversize images are refused before writing.
        EXPECT_EQ(opened, !(c.negativeLength || c.negativeSamples || c.cutHeader || c.hugeImage ||
                            c.tooManySamples || c.shortData || c.fifoVoice));
        if (c.cancelAfterLastVoice) EXPECT_EQ(observer.row, 3);
        if (c.cancel) {
            EXPECT_EQ(observer.row, 1);
            // Busy and building are turned off in the reverse order they were turned on.
            EXPECT_EQ(observer.calls,
                      (std::vector<std::string>{"busy", "building", "idle", "built", "ended"}));
        }
    }
}

TEST(CardImageBuilder, ReplacesAnOlderImageOnSuccess) {
    const std::string dir = FreshFolder("replace");
    // The older file at the target is larger than the new image: whatever
    // of it stayed would show.
    const std::string path = dir + "/out.bix";
    // 50000 data bytes make the older file larger than the new 65-block image.
    WriteTestVoice(path, 1, 1, 50000);
    const Built b = build(dir, {{"a.trv", WriteAdpcmVoice(dir + "/a.trv", 10)}}, DeviceModel::TarvelA);
    ASSERT_TRUE(b.ok);
    const auto image = ReadAll(path);
    // 64 header and directory blocks plus one block for a 10-sample record.
    ASSERT_EQ(image.size(), 65u * 512);
    EXPECT_EQ(GetUint16(&image[4]), 1u);
    EXPECT_EQ(GetUint24(&image[16]), 64u);
    EXPECT_FALSE(Exists(path + ".part"));
}

TEST(CardImageBuilder, HundredVoicesForTheScreenModel) {
    const std::string dir = FreshFolder("hundred");
    std::vector<VoiceSource> voices;
    const std::string p = WriteAdpcmVoice(dir + "/v.trv", 1000);
    // All hundred entries point at one file; TarvelB allows 250 voices, TarvelA fewer than 100.
    for (int i = 0; i < 100; ++i) voices.push_back({"Голос " + std::to_string(i) + ".trv", p});
    const Built b = build(dir, voices, DeviceModel::TarvelB);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(GetUint16(&b.image[4]), 100u);
    EXPECT_EQ(GetUint16(&b.image[6]), 105u);
    // 105 entries at two picture blocks each from 256 put the first record at 466.
    EXPECT_EQ(GetUint24(&b.image[16]), 256u + 2 * 105);
}

}  // namespace
}  // namespace loader::image

namespace loader::image {
namespace {

// Whatever the builder accepts, its own inspection accepts too.
TEST(CardImageBuilder, EveryImageItWritesPassesInspection) {
    const std::string dir = FreshFolder("inspected");
    const std::vector<VoiceSource> voices = {
        {"first.trv", WriteAdpcmVoice(dir + "/first.trv", 1001)},
        // An encoding this loader does not know: taken as the table takes it.
        {"odd.trv", WriteTestVoice(dir + "/odd.trv", 700, 7, 1200)},
        // The most samples the directory can hold.
        {"max.trv", WriteAdpcmVoice(dir + "/max.trv", 0xFFFFFF)},
        {"last.trv", WriteTestVoice(dir + "/last.trv", 300, 2, 600)},
        // More data than its samples need: copied whole, the record longer.
        {"roomy.trv", WriteTestVoice(dir + "/roomy.trv", 100, 1, 3000)},
    };
    for (const DeviceModel model : {DeviceModel::TarvelA, DeviceModel::TarvelB}) {
        SCOPED_TRACE(ModelName(model));
        const Built b = build(dir, voices, model);
        ASSERT_TRUE(b.ok);
        const CardDirectory image = DecodeCardDirectory(MemoryImageReader(b.image), ImageMedium::File);
        const std::string report = FormatInspection(image);
        EXPECT_TRUE(image.whole()) << report;
        // Exactly two notes: the unknown encoding and the over-long record of roomy.
        ASSERT_EQ(image.notes.size(), 2u) << report;
        const std::string notes = report.substr(report.find("note: "));
        // On TarvelB the alarm entry (slot 11: five voices, five functions, then alarm) follows
        // roomy's record, so the note names the next entry.
        EXPECT_EQ(notes, std::string("note: entry 2: unknown encoding 7\nnote: ") +
                             (model == DeviceModel::TarvelA
                                  ? "the last record is 5 blocks longer than its samples need"
                                  : "entry 11: the record before is 5 blocks longer than its samples need") +
                             "\nconsistent\n");
        EXPECT_EQ(image.voices[2].sampleCount, 0xFFFFFFu);
    }
    // An image whose unknown-encoding record is followed by a start block
    // that goes backwards is still caught.
    Built b = build(dir, {voices[1], voices[0]}, DeviceModel::TarvelA);
    ASSERT_TRUE(b.ok);
    // Entry 2's start is set to 64, the first record's own start, so the starts no longer
    // increase.
    PutUint24(&b.image[16 * 2], 64);
    EXPECT_FALSE(DecodeCardDirectory(MemoryImageReader(b.image), ImageMedium::File).whole());
}

}  // namespace
}  // namespace loader::image
