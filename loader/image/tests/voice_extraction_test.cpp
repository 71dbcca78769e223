// Voices taken out of card images: the round trip back to the same card,
// what the voice files and the list hold, and damaged images refused with
// nothing left behind.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "loader/image/card_builder.h"
#include "loader/image/card_directory.h"
#include "loader/image/card_image_report.h"
#include "loader/image/memory_image_reader.h"
#include "loader/image/pictures/screen_graphics.h"
#include "loader/image/tests/test_voices.h"
#include "loader/image/voice_extraction.h"
#include "loader/lists/list_file.h"
#include "platform/testing/hostile_files.h"
#include "platform/testing/scripted_message_box.h"
#include "voice/voice_file.h"

namespace loader {
namespace {

using namespace loader::image::testing;
using image::BlockSize;
using image::DeviceModel;

// A voice file with the given data bytes.
std::string writeVoice(const std::string& path, int32_t samples, uint8_t encoding,
                       const std::vector<uint8_t>& data, int32_t dataLength = -1) {
    voice::VoiceFileHeader h;
    h.sampleCount = samples;
    h.encoding = encoding;
    h.dataLength = dataLength < 0 ? int32_t(data.size()) : dataLength;
    h.durationMs = voice::DurationMsFor(samples);
    EXPECT_TRUE(voice::WriteVoiceFile(path, h, data));
    return path;
}

std::vector<uint8_t> pattern(std::size_t n, uint8_t seed) {
    std::vector<uint8_t> data(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = uint8_t(i * 13 + seed) | 1;  // never zero
    return data;
}

std::vector<uint8_t> buildImage(const std::string& path, const std::vector<image::VoiceSource>& voices,
                                DeviceModel model) {
    platform::testing::ScriptedMessageBox box;
    image::CardImageBuilder builder(box);
    EXPECT_TRUE(builder.BuildCardImage(path, voices, model)) << (box.shown.empty() ? "" : box.shown[0].text);
    return ReadAll(path);
}

// The voices of the round trip: every encoding, odd and even data lengths, a
// record that ends exactly on a block, the largest sample count, voice files
// that broke the rule between samples and data, an empty voice. (A voice in
// an encoding the device does not know is left out: SkipsRecords... below.)
struct Voice {
    const char* name;
    int32_t samples;
    uint8_t encoding;
    std::vector<uint8_t> data;
    int32_t dataLength = -1;  // the header's, when not the data's size
};

std::vector<Voice> roundTripVoices() {
    std::vector<Voice> v;
    v.push_back({"01.trv", 1001, 0, pattern(501, 1)});             // Adpcm4, odd samples, odd length
    v.push_back({"Утка кряква.trv", 2000, 0, pattern(1000, 2)});   // Adpcm4, even length
    v.push_back({"exact.trv", 508, 1, pattern(508, 3)});           // Pcm8: 4 + 508 fills a block
    v.push_back({"pcm8 odd.trv", 777, 1, pattern(777, 4)});
    v.push_back({"Гусь [зов].trv", 3000, 2, pattern(6000, 5)});    // Pcm16
    v.push_back({"empty.trv", 0, 2, {}});
    v.push_back({"largest.trv", 0xFFFFFF, 0, pattern(0x800000, 6)});  // the most a directory entry holds
    {
        // More data than its samples need, the last bytes not zero.
        auto data = pattern(300, 7);
        data.resize(2000, 0);
        data[1900] = 0x42;
        v.push_back({"roomy.trv", 300, 1, data});
    }
    {
        // More data than its samples need, all of it zero: the record spans
        // four blocks, and so must the rebuilt one.
        auto data = pattern(100, 8);
        data.resize(1700, 0);
        v.push_back({"zero tail.trv", 100, 1, data});
    }
    // A file shorter than its header says: the card holds 0xFF for the rest.
    v.push_back({"short.trv", 400, 2, pattern(500, 10), 800});
    v.push_back({"last.trv", 3, 0, pattern(2, 11)});
    return v;
}

TEST(VoiceExtraction, RoundTripGivesTheSameCard) {
    const std::string dir = FreshFolder("extract_round_trip");
    const std::vector<Voice> voices = roundTripVoices();
    std::vector<image::VoiceSource> sources;
    for (const Voice& v : voices)
        sources.push_back({v.name, writeVoice(dir + "/" + v.name, v.samples, v.encoding, v.data, v.dataLength)});

    for (const DeviceModel model : {DeviceModel::TarvelA, DeviceModel::TarvelB}) {
        SCOPED_TRACE(image::ModelName(model));
        const bool screen = model == DeviceModel::TarvelB;
        const std::string suffix = screen ? "B" : "A";
        const auto original = buildImage(dir + "/original" + suffix + ".bix", sources, model);
        const std::string out = dir + "/voices" + suffix;
        const ExtractionResult result =
            ExtractVoicesToFolder({image::MemoryImageReader(original), image::ImageMedium::File, "original.bix"}, out);
        ASSERT_EQ(result.status, ExtractionResult::Status::Done) << result.error;
        EXPECT_EQ(result.model, model);
        ASSERT_EQ(result.voiceFiles.size(), sources.size());

        // The list names the files in card order, as "Сохранить список" does.
        std::vector<std::string> entries;
        std::string error;
        ASSERT_EQ(ReadListFile(out + "/voices.txt", &entries, &error), ListReadStatus::Ok);
        ASSERT_EQ(entries.size(), sources.size());
        // The screen model's files keep the names their menu items show, the
        // card number in brackets after them.
        EXPECT_EQ(entries[0], screen ? "01 [01].trv" : "01.trv");
        EXPECT_EQ(entries[4], screen ? "Гусь [05].trv" : "05.trv");
        EXPECT_EQ(entries[10], screen ? "last [11].trv" : "11.trv");
        EXPECT_EQ(platform::testing::ReadText(out + "/voices.txt").substr(0, entries[0].size() + 2),
                  entries[0] + "\r\n");
        EXPECT_TRUE(result.unreadNames.empty());

        // Each voice file's header follows its samples.
        for (std::size_t k = 0; k < sources.size(); ++k) {
            const auto file = voice::ReadVoiceFile(result.voiceFiles[k]);
            ASSERT_TRUE(file);
            const Voice& v = voices[k];
            EXPECT_EQ(file->header.sampleCount, v.samples) << v.name;
            EXPECT_EQ(file->header.encoding, v.encoding) << v.name;
            EXPECT_EQ(file->header.durationMs, voice::DurationMsFor(v.samples)) << v.name;
        }
        const auto header = [&](std::size_t k) { return voice::ReadVoiceFile(result.voiceFiles[k])->header; };
        EXPECT_EQ(header(0).dataLength, 501);
        EXPECT_EQ(header(2).dataLength, 508);
        EXPECT_EQ(header(7).dataLength, 1901) << "up to the last byte that is not zero";
        EXPECT_EQ(header(8).dataLength, 3 * 512 - 3) << "as long as the record's four blocks need";
        EXPECT_EQ(header(9).dataLength, 800) << "the erased bytes are kept";

        // The pictures show the menu items, enlarged as inspect --png does.
        for (std::size_t k = 1; k <= sources.size(); ++k) {
            const std::string& file = result.voiceFiles[k - 1];
            const std::string png = file.substr(0, file.size() - 4) + ".png";
            EXPECT_EQ(Exists(png), screen) << png;
            if (screen) {
                EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(64 * 8, 32 * 8));
            }
        }

        const auto rebuilt = buildImage(dir + "/rebuilt" + suffix + ".bix",
                                        [&] {
                                            std::vector<image::VoiceSource> again;
                                            for (std::size_t k = 0; k < entries.size(); ++k)
                                                again.push_back({entries[k], result.voiceFiles[k]});
                                            return again;
                                        }(),
                                        model);
        ASSERT_EQ(rebuilt.size(), original.size());
        EXPECT_TRUE(rebuilt == original);

        // inspect still tells the model and the voices of the image.
        const image::CardDirectory inspected =
            image::DecodeCardDirectory(image::MemoryImageReader(original), image::ImageMedium::File);
        EXPECT_EQ(inspected.model, model);
        EXPECT_EQ(inspected.voiceCount, sources.size());
    }
}

// Only voices the loader takes are written: a record in an encoding the
// device does not know (with data or with none) is named with its number
// and reason and left out; the others are written under their card numbers.
TEST(VoiceExtraction, SkipsRecordsThatCannotBecomeVoicesTheLoaderTakes) {
    const std::string dir = FreshFolder("extract_skip");
    const std::vector<image::VoiceSource> sources = {
        {"d.trv", writeVoice(dir + "/d.trv", 1001, 0, pattern(501, 1))},
        {"unknown.trv", writeVoice(dir + "/unknown.trv", 700, 7, pattern(1234, 9))},
        {"nothing.trv", writeVoice(dir + "/nothing.trv", 10, 200, {})},
        {"b.trv", writeVoice(dir + "/b.trv", 300, 1, pattern(300, 2))},
    };
    for (const DeviceModel model : {DeviceModel::TarvelA, DeviceModel::TarvelB}) {
        SCOPED_TRACE(image::ModelName(model));
        const auto image = buildImage(dir + "/card.bix", sources, model);
        const std::string out = dir + "/out";
        std::filesystem::remove_all(out);
        const ExtractionResult r =
            ExtractVoicesToFolder({image::MemoryImageReader(image), image::ImageMedium::File, "card.bix"}, out);
        ASSERT_EQ(r.status, ExtractionResult::Status::Done) << r.error;
        EXPECT_EQ(r.skipped, (std::vector<std::string>{"Запись 2 пропущена: неизвестная кодировка 7",
                                                       "Запись 3 пропущена: неизвестная кодировка 200"}));
        // The screen model's names come with them: "d [01].trv".
        const bool screen = model == DeviceModel::TarvelB;
        const std::string first = screen ? "d [01]" : "01", second = screen ? "b [04]" : "04";
        EXPECT_EQ(r.voiceFiles, (std::vector<std::string>{out + "/" + first + ".trv", out + "/" + second + ".trv"}));
        EXPECT_EQ(platform::testing::ReadText(out + "/voices.txt"), first + ".trv\r\n" + second + ".trv\r\n");
        std::set<std::string> files{first + ".trv", second + ".trv", "voices.txt"};
        if (screen) files.insert({first + ".png", second + ".png"});
        EXPECT_EQ(platform::testing::FolderEntries(out), files);
        const auto last = voice::ReadVoiceFile(out + "/" + second + ".trv");
        ASSERT_TRUE(last);
        EXPECT_EQ(last->header.sampleCount, 300);
        EXPECT_EQ(last->header.encoding, 1);
    }
}

// The names the screen model shows. Each voice file is named so that it
// shows the name its menu item showed, so the card built again from the
// list is the same card, name pictures and all.
struct NamedVoice {
    std::string fileName;  // as the first table had it
    std::string extracted; // the file extract makes of it
};

// The longest run of "Ж" that line 1 of item `number` holds whole.
std::string longestHeld(int number) {
    std::string name;
    while (image::NameLabelTextLeft() +
               image::NameLabelTextAdvance(QString::number(number) + "." + QString::fromStdString(name + "Ж")) <=
           64)
        name += "Ж";
    return name;
}

TEST(VoiceExtraction, NamesComeBackFromTheirPicturesAndBuildTheSameCard) {
    const std::string dir = FreshFolder("extract_names");
    const std::string held = longestHeld(9);
    const std::vector<NamedVoice> named = {
        {"Сова.trv", "Сова [01].trv"},
        {"Owl.trv", "Owl [02].trv"},
        {"Утка 2 [старая].trv", "Утка 2 [03].trv"},
        {"Гусь#зов.trv", "Гусь#зов [04].trv"},
        {"a#b#c.trv", "a#b#c [05].trv"},
        {"[1].trv", "[06].trv"},  // an empty name
        {"2024.trv", "2024 [07].trv"},
        {"Лес.2.trv", "Лес.2 [08].trv"},
        {held + ".trv", held + " [09].trv"},
        {held + "ЖЖ.trv", ""},  // cut at the edge: what shows of it
        {"Очень длинное имя птицы.trv", ""},
        {"#второй.trv", "#второй [12].trv"},
    };
    std::vector<image::VoiceSource> sources;
    for (std::size_t k = 0; k < named.size(); ++k)
        sources.push_back({named[k].fileName, writeVoice(dir + "/" + std::to_string(k) + ".trv", 100 + int(k), 1,
                                                         pattern(100 + k, uint8_t(k)))});
    const auto original = buildImage(dir + "/original.bix", sources, DeviceModel::TarvelB);
    const std::string out = dir + "/voices";
    const ExtractionResult result =
        ExtractVoicesToFolder({image::MemoryImageReader(original), image::ImageMedium::File, "original.bix"}, out);
    ASSERT_EQ(result.status, ExtractionResult::Status::Done) << result.error;
    EXPECT_TRUE(result.unreadNames.empty());
    std::vector<std::string> entries;
    std::string error;
    ASSERT_EQ(ReadListFile(out + "/voices.txt", &entries, &error), ListReadStatus::Ok);
    ASSERT_EQ(entries.size(), named.size());
    for (std::size_t k = 0; k < named.size(); ++k) {
        SCOPED_TRACE(named[k].fileName);
        if (!named[k].extracted.empty()) EXPECT_EQ(entries[k], named[k].extracted);
        EXPECT_EQ(result.voiceFiles[k], out + "/" + entries[k]);
        EXPECT_TRUE(Exists(out + "/" + entries[k].substr(0, entries[k].size() - 4) + ".png"));
    }
    // The cut names keep what shows, and the number.
    EXPECT_EQ(entries[9].substr(0, held.size()), held);
    EXPECT_NE(entries[9].find(" [10].trv"), std::string::npos) << entries[9];
    EXPECT_EQ(entries[10].substr(0, std::string("Очень").size()), "Очень");

    std::vector<image::VoiceSource> again;
    for (std::size_t k = 0; k < entries.size(); ++k) again.push_back({entries[k], result.voiceFiles[k]});
    const auto rebuilt = buildImage(dir + "/rebuilt.bix", again, DeviceModel::TarvelB);
    EXPECT_TRUE(rebuilt == original);
}

// A picture that gives no name, or a name no file can carry, keeps the
// numbered file and is told; the other voices keep their names.
TEST(VoiceExtraction, UnreadOrUnsafeNamesKeepTheNumber) {
    const std::string dir = FreshFolder("extract_unread");
    const std::string v = writeVoice(dir + "/v.trv", 100, 1, pattern(100, 1));
    auto card = buildImage(dir + "/card.bix", {{"Сова.trv", v}, {"b.trv", v}, {"c.trv", v}, {"d.trv", v}, {"f.trv", v}},
                           DeviceModel::TarvelB);
    const auto item = [&](uint32_t voice, bool framed) {
        return card.data() + (image::kNameAreaStart + 2 * voice + (framed ? 1 : 0)) * BlockSize;
    };
    // Voice 2: a stray pixel in the unframed item only; voice 3: a name
    // with "/" drawn in both; voice 4: ".." (a name, not a path); voice 5: a
    // name drawn with another number.
    item(1, false)[40] ^= 0x10;
    for (const bool framed : {false, true}) {
        image::RenderNameLabel(item(2, framed), 3, "a/b", framed);
        image::RenderNameLabel(item(3, framed), 4, "..", framed);
        image::RenderNameLabel(item(4, framed), 7, "f", framed);
    }
    const std::string out = dir + "/out";
    const ExtractionResult r =
        ExtractVoicesToFolder({image::MemoryImageReader(card), image::ImageMedium::File, "card.bix"}, out);
    ASSERT_EQ(r.status, ExtractionResult::Status::Done) << r.error;
    EXPECT_EQ(r.voiceFiles, (std::vector<std::string>{out + "/Сова [01].trv", out + "/02.trv", out + "/03.trv",
                                                      out + "/.. [04].trv", out + "/05.trv"}));
    EXPECT_EQ(r.unreadNames, (std::vector<std::string>{"Голос 2: имя не прочитано с картинки",
                                                       "Голос 3: имя «a/b» не годится для имени файла",
                                                       "Голос 5: имя не прочитано с картинки"}));
}

TEST(VoiceExtraction, NamedFileShowsTheNameOrThereIsNone) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Сова", "Сова [07].trv"},
        {"", "[07].trv"},
        {"Рябчик.осень", "Рябчик.осень [07].trv"},
        {"a#b", "a#b [07].trv"},
        {".", ". [07].trv"},
        {"..", ".. [07].trv"},
        {"a/b", std::nullopt},
        {"/", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {"a[b", std::nullopt},   // would show "a"
        {" a", std::nullopt},    // would show "a"
        {"a\t", std::nullopt},
        {std::string(247, 'x'), std::nullopt},  // longer than a file name may be
        {std::string(246, 'x'), std::string(246, 'x') + " [07].trv"},
    };
    for (const auto& [name, file] : cases) {
        EXPECT_EQ(NamedVoiceFileName(name, "07.trv"), file) << name;
        if (file) {
            EXPECT_EQ(image::VoiceDisplayName(*file), name);
        }
    }
}

TEST(VoiceExtraction, FileNamesTakeTheWidthOfTheCount) {
    EXPECT_EQ(ExtractedVoiceNames(3), (std::vector<std::string>{"01.trv", "02.trv", "03.trv"}));
    EXPECT_EQ(ExtractedVoiceNames(99).back(), "99.trv");
    const auto many = ExtractedVoiceNames(250);
    EXPECT_EQ(many.front(), "001.trv");
    EXPECT_EQ(many.back(), "250.trv");
}

// A card goes on past its image: the last record ends where its samples do,
// whatever follows it on the card.
TEST(VoiceExtraction, CardImageEndsWithItsLastRecord) {
    const std::string dir = FreshFolder("extract_card_end");
    const std::string a = WriteAdpcmVoice(dir + "/a.trv", 3001);
    for (const DeviceModel model : {DeviceModel::TarvelA, DeviceModel::TarvelB}) {
        auto image = buildImage(dir + "/card.bix", {{"a.trv", a}, {"b.trv", a}}, model);
        const uint64_t imageBytes = image.size();
        image.resize(imageBytes + 100 * BlockSize, 0x5A);  // old data on the card
        const auto card = image::DecodeCardDirectory(image::MemoryImageReader(image), image::ImageMedium::Card);
        ASSERT_TRUE(card.whole()) << image::DirectoryFaultText(card.fault, image::ImageMedium::Card);
        EXPECT_EQ(card.endBlock * BlockSize, imageBytes);
        const auto file = image::DecodeCardDirectory(image::MemoryImageReader(image), image::ImageMedium::File);
        ASSERT_TRUE(file.whole());
        EXPECT_EQ(file.endBlock * BlockSize, image.size());
    }
}

// The directory may name its records in another order than they lie on the
// card: records are walked by start block, so the image is whole, the report
// says so, and the voices come out in directory order, each with its data.
TEST(VoiceExtraction, EntriesOutOfRecordOrderAreInspectedAndExtractedAlike) {
    const std::string dir = FreshFolder("extract_out_of_order");
    const std::vector<uint8_t> data[] = {pattern(1501, 1), pattern(600, 2), pattern(501, 3)};
    const std::string a = writeVoice(dir + "/a.trv", 3001, 0, data[0]);  // 3 blocks, first on the card
    const std::string b = writeVoice(dir + "/b.trv", 600, 1, data[1]);   // 2 blocks
    const std::string c = writeVoice(dir + "/c.trv", 1001, 0, data[2]);  // 1 block, last
    for (const DeviceModel model : {DeviceModel::TarvelA, DeviceModel::TarvelB}) {
        SCOPED_TRACE(image::ModelName(model));
        auto bytes = buildImage(dir + "/card.bix", {{"a.trv", a}, {"b.trv", b}, {"c.trv", c}}, model);
        // Entries 1..3 now name the records c, a, b.
        std::rotate(bytes.begin() + 16, bytes.begin() + 48, bytes.begin() + 64);
        const image::MemoryImageReader reader(bytes);
        const image::CardDirectory directory = image::DecodeCardDirectory(reader, image::ImageMedium::File);
        const std::string report = image::FormatInspection(directory);
        EXPECT_TRUE(directory.whole()) << report;
        EXPECT_EQ(report.substr(report.size() - 12), "\nconsistent\n");

        const std::string out = dir + "/out";
        std::filesystem::remove_all(out);
        const ExtractionResult r = ExtractVoicesToFolder({reader, image::ImageMedium::File, "card.bix"}, out);
        ASSERT_EQ(r.status, ExtractionResult::Status::Done) << r.error;
        ASSERT_EQ(r.voiceFiles.size(), 3u);
        const std::pair<int32_t, std::size_t> expected[] = {{1001, 2}, {3001, 0}, {600, 1}};
        for (std::size_t k = 0; k < 3; ++k) {
            const auto file = ReadAll(r.voiceFiles[k]);
            ASSERT_GE(file.size(), voice::kVoiceHeaderSize);
            const auto header = voice::VoiceFileHeader::fromBytes({file.data(), voice::kVoiceHeaderSize});
            EXPECT_EQ(header.sampleCount, expected[k].first) << k;
            EXPECT_TRUE(std::equal(file.begin() + voice::kVoiceHeaderSize, file.end(),
                                   data[expected[k].second].begin(), data[expected[k].second].end()))
                << r.voiceFiles[k];
        }
    }
}

// `inspect` and `extract` judge every image the fuzzers start from alike.
TEST(VoiceExtraction, InspectAndExtractAgreeOnTheFuzzSeeds) {
    const std::string out = FreshFolder("extract_fuzz_seeds") + "/out";
    std::vector<std::string> seeds;
    for (const auto& e : std::filesystem::recursive_directory_iterator(SNDLOAD_FUZZ_CORPUS))
        if (e.path().extension() == ".bix") seeds.push_back(e.path().string());
    ASSERT_FALSE(seeds.empty());
    for (const std::string& seed : seeds) {
        const auto bytes = ReadAll(seed);
        const image::MemoryImageReader reader(bytes);
        const std::string report = image::FormatInspection(image::DecodeCardDirectory(reader, image::ImageMedium::File));
        const bool consistent = report.ends_with("\nconsistent\n");
        std::filesystem::remove_all(out);
        const ExtractionResult r = ExtractVoicesToFolder({reader, image::ImageMedium::File, seed}, out);
        EXPECT_EQ(r.status == ExtractionResult::Status::Done, consistent) << seed << "\n" << report << r.error;
    }
}

// Damaged images: one message each, and nothing is left in the folder.
TEST(VoiceExtraction, DamagedImagesAreRefusedBeforeAnythingIsWritten) {
    const std::string dir = FreshFolder("extract_damaged");
    const std::string a = WriteAdpcmVoice(dir + "/a.trv", 3001);  // 1501 bytes, 3 blocks
    const auto imageA = buildImage(dir + "/a.bix", {{"a.trv", a}, {"b.trv", a}, {"c.trv", a}}, DeviceModel::TarvelA);
    const auto imageB = buildImage(dir + "/b.bix", {{"a.trv", a}, {"b.trv", a}}, DeviceModel::TarvelB);
    struct Case {
        const char* reason;
        std::vector<uint8_t> image;
    };
    auto with = [](std::vector<uint8_t> image, auto change) {
        change(image);
        return image;
    };
    const Case cases[] = {
        {"образ обрезан", with(imageA, [](auto& i) { i.resize(20000); })},
        {"образ обрезан", with(imageB, [](auto& i) { i.resize(200 * BlockSize); })},
        {"запись 3 выходит за конец образа", with(imageA, [](auto& i) { i.resize(i.size() - BlockSize); })},
        {"записи 1 и 2 перекрываются", with(imageA, [](auto& i) { image::PutUint24(&i[32], 64); })},
        {"голосов больше, чем допускает модель",
         with(imageA, [](auto& i) { image::PutUint16(&i[4], 100), image::PutUint16(&i[6], 100); })},
        // Entry 1 claims 3 blocks' worth of samples more, in its prefix too.
        {"данные записи 1 длиннее её места", with(imageA, [](auto& i) {
             image::PutUint24(&i[19], 0x1000000 - 6001);
             image::PutUint24(&i[64 * BlockSize], 0x1000000 - 6001);
         })},
        {"запись 2 лежит вне области голосов", with(imageA, [](auto& i) { image::PutUint24(&i[32], 10); })},
        {"запись 1 не совпадает с каталогом", with(imageA, [](auto& i) { i[64 * BlockSize + 3] = 1; })},
        {"каталог не подходит ни к одной модели", with(imageA, [](auto& i) { image::PutUint16(&i[6], 4); })},
        {"каталог не подходит ни к одной модели", with(imageB, [](auto& i) { i[16 * 4] = 0; })},
        {"запись 9 выходит за конец образа",  // the timer sound of a screen image
         with(imageB, [](auto& i) { i.resize(i.size() - 20 * BlockSize); })},
        {"размер файла не кратен 512 байтам", with(imageA, [](auto& i) { i.resize(i.size() + 100); })},
        {"запись 1 начинается с блока 65 вместо 64", with(imageA, [](auto& i) { image::PutUint24(&i[16], 65); })},
        {"начало области имён в заголовке 255 вместо 256", with(imageB, [](auto& i) { image::PutUint24(&i[8], 255); })},
        {"картинка голоса 2 повреждена",  // the framed menu item of voice 2
         with(imageB, [](auto& i) { i[(image::kNameAreaStart + 3) * BlockSize] = 0; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        for (const bool folderThere : {true, false}) {
            const std::string out = dir + "/out";
            std::filesystem::remove_all(out);
            if (folderThere) std::filesystem::create_directory(out);
            const ExtractionResult r =
                ExtractVoicesToFolder({image::MemoryImageReader(c.image), image::ImageMedium::File, "x.bix"}, out);
            EXPECT_EQ(r.status, ExtractionResult::Status::Failed);
            EXPECT_EQ(r.error, std::string("Образ повреждён: ") + c.reason);
            EXPECT_EQ(std::filesystem::exists(out), folderThere);
            if (folderThere) {
                EXPECT_TRUE(std::filesystem::is_empty(out));
            }
        }
    }
}

// Stops half way: the files already written go again, and so does a folder
// made for them.
class CancelAfter : public platform::JobProgress {
public:
    explicit CancelAfter(uint64_t bytes) : bytes_(bytes) {}
    void setProgress(uint64_t position) override { position_ = position; }
    bool cancelRequested() override { return position_ >= bytes_; }

private:
    uint64_t bytes_, position_ = 0;
};

TEST(VoiceExtraction, FailuresAndCancelLeaveTheFolderEmpty) {
    const std::string dir = FreshFolder("extract_fail");
    const std::string a = WriteAdpcmVoice(dir + "/a.trv", 200000);   // 100000 bytes
    const std::string c = WriteAdpcmVoice(dir + "/c.trv", 600000);   // 300000 bytes
    const auto image = buildImage(dir + "/a.bix", {{"a.trv", a}, {"b.trv", a}, {"c.trv", c}}, DeviceModel::TarvelB);
    const std::string out = dir + "/out";
    struct Case {
        const char* what;
        bool folderThere;
        uint64_t cancelAt;   // 0: never
        rlim_t diskLimit;    // 0: none
        const char* error;   // start of the message
    };
    const Case cases[] = {
        {"Esc in a new folder", false, 150000, 0, "Извлечение прервано"},
        {"Esc in an empty folder", true, 150000, 0, "Извлечение прервано"},
        {"Ctrl+C during the last voice", true, 500000, 0, "Извлечение прервано"},
        {"disk full", true, 0, 150000, "Ошибка записи файла: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(out);
        if (c.folderThere) std::filesystem::create_directory(out);
        CancelAfter cancel(c.cancelAt ? c.cancelAt : UINT64_MAX);
        ExtractionResult r;
        {
            std::optional<platform::testing::FileSizeLimit> full;
            if (c.diskLimit) full.emplace(c.diskLimit);
            r = ExtractVoicesToFolder({image::MemoryImageReader(image), image::ImageMedium::File, "a.bix"}, out, &cancel);
        }
        EXPECT_NE(r.status, ExtractionResult::Status::Done);
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
        EXPECT_EQ(std::filesystem::exists(out), c.folderThere);
        if (c.folderThere) {
            EXPECT_TRUE(std::filesystem::is_empty(out));
        }
    }
    // A folder that holds anything, or a file in its place, is refused.
    std::filesystem::create_directory(dir + "/full");
    platform::testing::WriteText(dir + "/full/keep.txt", "");
    platform::testing::WriteText(dir + "/file", "");
    for (const auto& [folder, error] : {std::pair{dir + "/full", "Папка " + dir + "/full не пуста"},
                                        std::pair{dir + "/file", dir + "/file - не папка"}}) {
        const ExtractionResult r = ExtractVoicesToFolder({image::MemoryImageReader(image), image::ImageMedium::File, "a.bix"}, folder);
        EXPECT_EQ(r.error, error);
    }
    EXPECT_EQ(platform::testing::FolderEntries(dir + "/full"), std::set<std::string>{"keep.txt"});
}

// Someone else's file appearing in the folder while the voices are taken
// out: one made before the extraction reaches its name, and one made
// between the start of a file and its taking the name. Neither is replaced;
// the extraction stops, and what it made goes again.
class MakeFileAt : public platform::JobProgress {
public:
    MakeFileAt(std::string path, uint64_t at) : path_(std::move(path)), at_(at) {}
    void setProgress(uint64_t position) override {
        if (position >= at_ && !made_) {
            platform::testing::WriteText(path_, "someone else's");
            made_ = true;
        }
    }

private:
    std::string path_;
    uint64_t at_;
    bool made_ = false;
};

TEST(VoiceExtraction, FileAppearingInTheFolderIsLeftAndStopsTheExtraction) {
    const std::string dir = FreshFolder("extract_appearing");
    const std::string a = WriteAdpcmVoice(dir + "/a.trv", 200000);  // 100000 bytes
    const auto image = buildImage(dir + "/a.bix", {{"d.trv", a}, {"b.trv", a}, {"f.trv", a}}, DeviceModel::TarvelB);
    const std::string out = dir + "/out";
    struct Case {
        const char* name;
        uint64_t at;  // voice data bytes written when it appears
    };
    // The progress is told after a voice's data, before the voice file is ended.
    const Case cases[] = {{"d [01].trv", 100000}, {"f [03].trv", 100000}, {"b [02].png", 200000}, {"voices.txt", 300000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool folderThere : {true, false}) {
            std::filesystem::remove_all(out);
            if (folderThere) std::filesystem::create_directory(out);
            MakeFileAt maker(out + "/" + c.name, c.at);
            const ExtractionResult r =
                ExtractVoicesToFolder({image::MemoryImageReader(image), image::ImageMedium::File, "a.bix"}, out, &maker);
            EXPECT_EQ(r.status, ExtractionResult::Status::Failed);
            EXPECT_EQ(r.error, "Файл " + out + "/" + c.name +
                                   " появился в папке во время извлечения; извлечение остановлено");
            EXPECT_EQ(platform::testing::FolderEntries(out), std::set<std::string>{c.name});
            EXPECT_EQ(platform::testing::ReadText(out + "/" + c.name), "someone else's");
        }
    }
}

}  // namespace
}  // namespace loader
