/*
 * Exercises the voice table: how rows are numbered, filled from a voice file's header and weighed
 * against the card, which files are refused and with what message, and how rows are moved and
 * removed while the selection follows. The free functions behind the figures are checked on their
 * own: sizes in binary units, playing times, a seconds column that switches to hours, and the line
 * under a build's refusal. Message boxes and open dialogs answer from queues in the fixture, so
 * each case queues its answers before the call that asks.
 */
#include "loader/table/figures.h"
#include "loader/table/image_commands.h"
#include "loader/table/tests/loader_fixture.h"
#include "loader/table/voice_row_text.h"
#include "platform/files/text.h"

namespace loader::testing {
namespace {

class VoiceTableTest : public LoaderTest {
protected:
    void SetUp() override { loader.start(); }
};

TEST_F(VoiceTableTest, NumberingAfterNineAndNinetyNine) {
    // The same path is given 100 times and each copy becomes its own row. Numbers are padded to
    // two digits, and a third digit appears from 100.
    std::vector<std::string> files(100, voiceFile("v.trv"));
    dialogs.openAnswers.push_back(files);
    loader.addVoicesFromDialog();
    ASSERT_EQ(loader.table.RowCount(), 101);
    EXPECT_EQ(loader.table.cell(1, ColNumber), "01");
    EXPECT_EQ(loader.table.cell(9, ColNumber), "09");
    EXPECT_EQ(loader.table.cell(10, ColNumber), "10");
    EXPECT_EQ(loader.table.cell(100, ColNumber), "100");
    EXPECT_EQ(loader.VoiceCount, 100u);
    EXPECT_EQ(loader.Row(), 100);
    EXPECT_EQ(loader.table.FixedRows, 1);
}

TEST_F(VoiceTableTest, RowFromHeader) {
    struct Case {
        int32_t dataLength;
        int32_t durationMs;
        uint8_t encoding;
        uint64_t required;
        std::string seconds, size, encodingText, type;
    };
    // The required sizes match the data length plus four, rounded up to whole 512-byte blocks: 508
    // gives 512, 509 gives 1024 and 0 gives 512. Seconds round half up to one tenth (12350 ms
    // gives 12.4), but 1234567 ms shows 1235.0. The encoding byte is printed as a signed value, so
    // 200 shows -56, and only encodings 0 to 2 have a type name.
    const Case cases[] = {
        {508, 12340, 0, 512, "12.3", "508", "0", "АДИКМ"},
        {509, 12350, 1, 1024, "12.4", "509", "1", "ИКМ 8"},
        {0, 0, 2, 512, "0.0", "0", "2", "ИКМ 16"},
        {1020, 999949, 3, 1024, "999.9", "1020", "3", ""},
        {1021, 1234567, 200, 1536, "1235.0", "1021", "-56", ""},
        {8, 45, 0x80, 512, "0.0", "8", "-128", ""},
    };
    for (const auto& c : cases) {
        loader.clearTable();
        ASSERT_EQ(loader.AddVoiceFile(voiceFile("x.trv", c.dataLength, c.durationMs, c.encoding)), kAddAdded);
        loader.RefreshTable();
        EXPECT_EQ(loader.RequiredBytes, c.required) << c.dataLength;
        EXPECT_EQ(loader.table.cell(1, ColSeconds), c.seconds) << c.durationMs;
        EXPECT_EQ(loader.table.cell(1, ColSize), c.size);
        EXPECT_EQ(loader.table.cell(1, ColEncoding), c.encodingText);
        EXPECT_EQ(loader.table.cell(1, ColType), c.type);
        EXPECT_EQ(loader.table.cell(1, ColInUse), "1");
        EXPECT_EQ(loader.table.cell(1, ColFileName), "x.trv");
        EXPECT_EQ(loader.table.cell(1, ColPath), (dir / "x.trv").string());
        EXPECT_EQ(loader.VoiceCount, 1u) << "a row with an unknown encoding still counts";
    }
}

// SecondsText takes the separator as a parameter; the table uses its own decimalSeparator, so 1500
// ms shows "1,5".
TEST_F(VoiceTableTest, SecondsUseTheLocaleSeparator) {
    EXPECT_EQ(SecondsText(12340, ','), "12,3");
    loader.table.decimalSeparator = ',';
    loader.AddVoiceFile(voiceFile("x.trv", 10, 1500));
    EXPECT_EQ(loader.table.cell(1, ColSeconds), "1,5");
}

// Sizes beside the byte figures: binary units, the unit chosen after
// rounding, a decimal comma whatever the locale.
TEST(Figures, SizesAsAPersonReadsThem) {
    // A nonzero size under one kilobyte still shows 1 Кбайт. Kilobytes and megabytes are whole
    // numbers and gigabytes have one decimal, for example 11264 = 11 × 1024. A zero size gets no
    // text in brackets.
    const struct {
        uint64_t bytes;
        const char* size;
        const char* withBytes;
    } cases[] = {
        {0, "0 Кбайт", "0"},
        {1, "1 Кбайт", "1 (1 Кбайт)"},
        {512, "1 Кбайт", "512 (1 Кбайт)"},
        {11264, "11 Кбайт", "11264 (11 Кбайт)"},
        {1048063, "1023 Кбайт", "1048063 (1023 Кбайт)"},
        {1048064, "1 Мбайт", "1048064 (1 Мбайт)"},  // 1023,5 Кбайт rounds up to the next unit
        {3 << 20, "3 Мбайт", "3145728 (3 Мбайт)"},
        {511994880, "488 Мбайт", "511994880 (488 Мбайт)"},
        {1073217535, "1023 Мбайт", "1073217535 (1023 Мбайт)"},
        {1073217536, "1,0 Гбайт", "1073217536 (1,0 Гбайт)"},  // 1023,5 Мбайт
        {2097146880, "2,0 Гбайт", "2097146880 (2,0 Гбайт)"},   // 1,953 Гбайт
        {8191994880, "7,6 Гбайт", "8191994880 (7,6 Гбайт)"},
        {uint64_t(5) << 40, "5120,0 Гбайт", "5497558138880 (5120,0 Гбайт)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SizeText(c.bytes), c.size) << c.bytes;
        EXPECT_EQ(BytesWithSizeText(c.bytes), c.withBytes) << c.bytes;
    }
}

TEST(Figures, PlayingTimes) {
    const struct {
        uint64_t ms;
        const char* text;
    } cases[] = {
        {0, "0 с"},          {499, "0 с"},          {500, "1 с"},
        {45000, "45 с"},     {59499, "59 с"},       {59500, "1 мин 0 с"},
        {750000, "12 мин 30 с"}, {3600000, "1 ч 0 мин 0 с"}, {3903400, "1 ч 5 мин 3 с"},
    };
    for (const auto& c : cases) EXPECT_EQ(DurationText(c.ms), c.text) << c.ms;

    // Only the voices in use count; a damaged header's negative length
    // plays for no time.
    std::vector<VoiceRow> rows(4);
    rows[0].durationMs = 700000;
    rows[1].durationMs = 50000;
    rows[2].durationMs = -30000;
    rows[3].durationMs = 99000;
    rows[3].inUse = false;
    EXPECT_EQ(TotalPlayingText(rows), "Всего: 12 мин 30 с");
    EXPECT_EQ(TotalPlayingText({rows[1]}), "Всего: 50 с");
    EXPECT_EQ(TotalPlayingText({}), "Всего: 0 с");
}

// The line under a build's refusal; nothing under any other text.
TEST(Figures, BuildRefusalHints) {
    // The hint begins with a line break. For too many voices it names the model's limit, and for a
    // build that is too large it gives the excess, here required minus capacity = 3145728.
    EXPECT_EQ(BuildRefusalHint(kTooManyVoices, 300, 0, 1, DeviceModel::TarvelA),
              "\nГолосов в таблице: 300, «Тарвел-А» берёт не больше 99. Уберите лишние.");
    EXPECT_EQ(BuildRefusalHint(kTooManyVoices, 251, 0, 1, DeviceModel::TarvelB),
              "\nГолосов в таблице: 251, «Тарвел-Б» берёт не больше 250. Уберите лишние.");
    EXPECT_EQ(BuildRefusalHint(kTooLarge, 1, 2097146880ull + (3 << 20), 2097146880ull, DeviceModel::TarvelB),
              "\nИзлишек: 3145728 (3 Мбайт). Уберите голоса или выберите карту больше.");
    EXPECT_EQ(BuildRefusalHint("Ошибка создания файла образа", 300, 5, 1, DeviceModel::TarvelA), "");
}

// From 10000 s on the column gives hours with one decimal, never a column
// of seconds with a tenth that means nothing.
TEST(Figures, SecondsBeyondFourDigitsAreHours) {
    // The switch to hours is decided after rounding to whole seconds: 9999500 ms rounds to 10000
    // s, which is 2.78 h and shows "2,8 ч". INT32_MAX ms is about 596.5 h, and a negative time
    // keeps its sign.
    EXPECT_EQ(SecondsText(9999499, ','), "9999,0");
    EXPECT_EQ(SecondsText(9999500, ','), "2,8 ч");  // 10000 s once rounded
    EXPECT_EQ(SecondsText(10000000, ','), "2,8 ч");
    EXPECT_EQ(SecondsText(36000000, '.'), "10.0 ч");
    EXPECT_EQ(SecondsText(INT32_MAX, ','), "596,5 ч");
    EXPECT_EQ(SecondsText(-36000000, ','), "-10,0 ч");
}

// The third file has text content rather than a voice header. OK skips it and the loader goes on
// with files 4 and 5, while Cancel stops before it. Either way there is exactly one message, and
// the last row ends up current.
TEST_F(VoiceTableTest, BadThirdOfFiveFiles) {
    struct Case {
        int answer;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {platform::IDOK, {"1.trv", "2.trv", "4.trv", "5.trv"}},
        {platform::IDCANCEL, {"1.trv", "2.trv"}},
    };
    for (const auto& c : cases) {
        loader.clearTable();
        messages.shown.clear();
        const auto bad = textFile("3.trv", "RIFF and something else entirely, long enough");
        dialogs.openAnswers.push_back(std::vector<std::string>{voiceFile("1.trv"), voiceFile("2.trv"), bad,
                                                               voiceFile("4.trv"), voiceFile("5.trv")});
        messages.answers = {c.answer};
        loader.addVoicesFromDialog();
        EXPECT_EQ(names(), c.rows);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Файл " + bad + " - неверный формат");
        EXPECT_EQ(messages.shown[0].caption, "Ошибка");
        EXPECT_EQ(messages.shown[0].buttons, platform::Buttons::OkCancel);
        EXPECT_EQ(messages.shown[0].icon, platform::Icon::Warning);
        EXPECT_EQ(loader.Row(), loader.table.RowCount() - 1);
    }
    // The first open dialog shown records the filter, the multiple selection and the starting
    // folder.
    const auto& options = dialogs.shown.front();
    EXPECT_EQ(options.filter, "*.trv|*.trv");
    EXPECT_TRUE(options.multiSelect);
    EXPECT_EQ(options.initialDir, "C:\\");
}

// The cases are a file that does not exist, a file one byte short of a default header, a
// three-byte file and an empty file.
TEST_F(VoiceTableTest, RefusedFiles) {
    voice::VoiceFileHeader h;
    const auto full = h.toBytes();
    struct Case {
        const char* name;
        std::string content;  // empty name of file: missing
        std::string message;
    };
    const Case cases[] = {
        {"missing.trv", "", " не найден"},
        {"short.trv", std::string(full.begin(), full.begin() + 511), " - неверный формат"},
        {"tiny.trv", "TRV", " - неверный формат"},
        {"empty.trv", std::string(), " - неверный формат"},
    };
    for (const auto& c : cases) {
        messages.shown.clear();
        const auto path = (dir / c.name).string();
        // The missing case writes no file.
        if (std::string(c.name) != "missing.trv") textFile(c.name, c.content);
        messages.answers = {platform::IDCANCEL};
        // Each file is offered twice: Cancel on the message gives kAddStop and OK gives
        // kAddSkipped, and neither adds a row.
        EXPECT_EQ(loader.AddVoiceFile(path), kAddStop) << c.name;
        messages.answers = {platform::IDOK};
        EXPECT_EQ(loader.AddVoiceFile(path), kAddSkipped) << c.name;
        ASSERT_EQ(messages.shown.size(), 2u);
        EXPECT_EQ(messages.shown[0].text, "Файл " + path + c.message);
    }
    EXPECT_EQ(loader.table.RowCount(), 1);
    EXPECT_EQ(loader.AddVoiceFile(dir.string()), kAddSkipped) << "a folder is no file";
}

// The table takes only what the card image builder takes, refusing it with
// the builder's words, so "Записать" never fails on a voice the table shows.
TEST_F(VoiceTableTest, RefusesWhatTheBuilderRefuses) {
    struct Case {
        const char* what;
        int32_t samples, dataLength;
        voice::VoiceEncoding encoding;
        std::string message;  // after "Файл <path>"; empty: added
    };
    // The data must cover the samples: 1000 four-bit ADPCM samples need 500 bytes. 0xFFFFFF
    // samples are still taken, and one sample more is refused with the card's length text.
    const Case cases[] = {
        {"data for its samples", 1000, 500, voice::VoiceEncoding::Adpcm4, ""},
        {"data short of its samples", 1000, 499, voice::VoiceEncoding::Adpcm4,
         " - неверный формат: данных меньше, чем нужно для числа отсчётов"},
        {"no data at all", 10, 0, voice::VoiceEncoding::Pcm16,
         " - неверный формат: данных меньше, чем нужно для числа отсчётов"},
        {"negative length", 10, -8, voice::VoiceEncoding::Pcm8, " - неверный формат: отрицательная длина данных"},
        {"as many samples as a record counts", 0xFFFFFF, 0xFFFFFF, voice::VoiceEncoding::Pcm8, ""},
        {"one sample more", 0x1000000, 0x1000000, voice::VoiceEncoding::Pcm8,
         std::string(": ") + voice::kVoiceTooLongForCardText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loader.clearTable();
        messages.shown.clear();
        voice::VoiceFileHeader h = voice::VoiceFileHeader::ForSamples(c.samples, c.encoding);
        // This overrides the data length that ForSamples set, so header and length can disagree.
        h.dataLength = c.dataLength;
        const auto path = (dir / "v.trv").string();
        // The file is written with the header and no data bytes.
        ASSERT_TRUE(voice::WriteVoiceFile(path, h, {}));
        // The file, a list naming it and a drop all go through the same door.
        messages.answers = {platform::IDOK};
        loader.addVoiceFiles({path});
        if (c.message.empty()) {
            EXPECT_EQ(names(), std::vector<std::string>{"v.trv"});
            EXPECT_TRUE(messages.shown.empty());
            continue;
        }
        EXPECT_TRUE(names().empty());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Файл " + path + c.message);
        EXPECT_EQ(messages.shown[0].buttons, platform::Buttons::OkCancel);
    }
}

TEST_F(VoiceTableTest, RowsReadTheirWholeVoiceAgain) {
    const auto path = (dir / "owl.trv").string();
    // Four 8-bit PCM samples with known bytes, so the reread data can be compared byte for byte.
    voice::WriteVoiceFile(path, voice::VoiceFileHeader::ForSamples(4, voice::VoiceEncoding::Pcm8), std::vector<uint8_t>{1, 2, 3, 4});
    ASSERT_EQ(loader.AddVoiceFile(path), kAddAdded);
    loader.RefreshTable();
    // The row keeps the path the voice reader finds the file by again.
    const voice::VoiceRead read = voice::ReadWholeVoice(loader.table.voice(1).path);
    EXPECT_EQ(read.problem, voice::VoiceProblem::None);
    EXPECT_EQ(read.header.sampleCount, 4);
    EXPECT_EQ(read.data, (std::vector<uint8_t>{1, 2, 3, 4}));
    // The file went away after it was added: the reader says so.
    std::filesystem::remove(path);
    EXPECT_EQ(voice::ReadWholeVoice(loader.table.voice(1).path).problem, voice::VoiceProblem::NotFound);
}

TEST_F(VoiceTableTest, MovesWithCtrlArrows) {
    using K = LoaderDocument::Key;
    struct Case {
        const char* name;
        int voices, selected;
        K key;
        bool ctrl;
        std::vector<std::string> rows;
        int selectedAfter;
    };
    // Ctrl with an arrow swaps the current row with its neighbour, and the selection follows it.
    // At either edge nothing moves, and without Ctrl neither the rows nor the current row change.
    const Case cases[] = {
        {"up", 3, 2, K::Up, true, {"b.trv", "a.trv", "c.trv"}, 1},
        {"down", 3, 2, K::Down, true, {"a.trv", "c.trv", "b.trv"}, 3},
        {"up at the top", 3, 1, K::Up, true, {"a.trv", "b.trv", "c.trv"}, 1},
        {"down at the bottom", 3, 3, K::Down, true, {"a.trv", "b.trv", "c.trv"}, 3},
        {"single voice up", 1, 1, K::Up, true, {"a.trv"}, 1},
        {"single voice down", 1, 1, K::Down, true, {"a.trv"}, 1},
        {"without ctrl", 3, 2, K::Up, false, {"a.trv", "b.trv", "c.trv"}, 2},
    };
    for (const auto& c : cases) {
        loader.clearTable();
        addVoices(c.voices);
        loader.selectRow(c.selected);
        loader.moveByKey(c.key, c.ctrl);
        EXPECT_EQ(names(), c.rows) << c.name;
        EXPECT_EQ(loader.Row(), c.selectedAfter) << c.name;
        EXPECT_EQ(loader.table.cell(1, ColNumber), "01") << c.name;
    }
}

TEST_F(VoiceTableTest, DeleteKeepsSelectionWhereExpected) {
    struct Case {
        const char* name;
        int voices, selected;
        std::vector<std::string> rows;
        int selectedAfter;
    };
    // After a removal the current row keeps its position, or moves to the new last row, or becomes
    // 0 when the table is empty.
    const Case cases[] = {
        {"only", 1, 1, {}, 0},
        {"last", 3, 3, {"a.trv", "b.trv"}, 2},
        {"first", 3, 1, {"b.trv", "c.trv"}, 1},
        {"middle", 3, 2, {"a.trv", "c.trv"}, 2},
    };
    for (const auto& c : cases) {
        loader.clearTable();
        addVoices(c.voices);
        loader.selectRow(c.selected);
        loader.removeSelected();
        EXPECT_EQ(names(), c.rows) << c.name;
        EXPECT_EQ(loader.Row(), c.selectedAfter) << c.name;
        if (!c.rows.empty()) {
            EXPECT_EQ(loader.table.cell(1, ColNumber), "01") << c.name;
        }
        // The last row's path is empty exactly when only the header row is left.
        EXPECT_EQ(loader.table.cell(loader.table.RowCount() - 1, ColPath).empty(), c.rows.empty());
    }
    EXPECT_EQ(loader.table.FixedRows, 1);
    // Starting from a.trv and c.trv, the first removal leaves c.trv, the second empties the table,
    // and only then does FixedRows return to 0.
    loader.selectRow(1);
    loader.removeSelected();
    loader.removeSelected();
    EXPECT_EQ(loader.table.FixedRows, 0);
    EXPECT_FALSE(loader.view.canRemove);
    EXPECT_FALSE(loader.view.canClear);
    EXPECT_FALSE(loader.view.canSaveList);
    EXPECT_EQ(loader.RequiredBytes, 0u);
}

TEST_F(VoiceTableTest, ExcessShownInRedAndBack) {
    // Two 1020-byte voices need 1024 bytes each, 2048 in all, against a capacity of 1948, so the
    // excess of 100 is shown under "Излишек".
    loader.AddVoiceFile(voiceFile("a.trv", 1020));
    loader.AddVoiceFile(voiceFile("b.trv", 1020));
    loader.CardCapacity = 2048 - 100;
    loader.RefreshTable();
    EXPECT_EQ(loader.view.freeCaption, "Излишек");
    EXPECT_EQ(loader.view.freeText, "100");
    EXPECT_EQ(loader.view.requiredText, "2048");
    EXPECT_TRUE(loader.view.overCapacity);

    // Removing the current row leaves one voice of 1024 bytes, so 924 bytes are free.
    loader.removeSelected();
    EXPECT_EQ(loader.view.freeCaption, "Свободно");
    EXPECT_EQ(loader.view.freeText, std::to_string(2048 - 100 - 1024));
    EXPECT_FALSE(loader.view.overCapacity);
}

TEST_F(VoiceTableTest, CapacityOfLargeCardsIsNotWrapped) {
    // The expected capacity is above 2^32, so it shows that the figure and its texts are kept in
    // 64 bits.
    loader.SetCardSectors(16'000'000);
    loader.RefreshTable();
    EXPECT_EQ(loader.CardCapacity, 8'191'994'880u);
    EXPECT_EQ(loader.view.capacityText, "8191994880");
    EXPECT_EQ(loader.view.freeText, "8191994880");
}

TEST_F(VoiceTableTest, SelectionFollowsListening) {
    std::vector<std::string> events;
    bool listening = false;
    loader.hooks.Listening = [&] { return listening; };
    loader.hooks.StopListening = [&] { events.push_back("stop"); };
    loader.hooks.PlayVoice = [&](const std::string& p) {
        events.push_back("play " + platform::ExtractFileName(p));
        return 0;
    };
    loader.hooks.RefreshScreenPreview = [&] { events.push_back("preview"); };
    addVoices(2);
    events.clear();

    // While not listening, selecting a row only refreshes the preview. While listening, selecting
    // first stops, then plays the new row's file, then refreshes.
    loader.selectRow(1);
    EXPECT_EQ(events, (std::vector<std::string>{"preview"}));
    events.clear();
    listening = true;
    loader.selectRow(2);
    EXPECT_EQ(events, (std::vector<std::string>{"stop", "play b.trv", "preview"}));
    events.clear();
    loader.clearTable();
    EXPECT_EQ(events.front(), "stop") << "clearing stops listening first";
}

}  // namespace
}  // namespace loader::testing
