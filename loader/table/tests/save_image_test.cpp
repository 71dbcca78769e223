// "Сохранить образ" and the screen preview, driven through the loader with
// scripted dialogs and message boxes.
#include <functional>
#include <stdexcept>

#include "loader/image/pictures/screen_preview.h"
#include "loader/table/build_progress.h"
#include "loader/table/figures.h"
#include "loader/table/tests/loader_fixture.h"

namespace loader::testing {
namespace {

using platform::testing::ShownBox;

// Fixture for the image tests; every test body runs against a loader that has already been
// started.
class SaveImageTest : public LoaderTest {
protected:
    // Runs after the base constructor has pointed the settings at the scratch folder, so start-up
    // reads and writes nothing outside it.
    void SetUp() override { loader.start(); }

    // Adds voices v000.trv, v001.trv, … through the dialog.
    void addNumberedVoices(int count, int32_t dataLength = 1000) {
        // Zero-padded names keep the files in table order: i = 7 gives "v007.trv", and up to 1000
        // voices fit the pattern and the 16-byte buffer.
        std::vector<std::string> files;
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "v%03d.trv", i);
            files.push_back(voiceFile(name, dataLength));
        }
        // All the files go in as one dialog answer, so a single addVoicesFromDialog call adds
        // every voice.
        dialogs.openAnswers.push_back(files);
        loader.addVoicesFromDialog();
    }
    // Everything in the scratch folder except voice files; the models file sits beside the folder
    // rather than inside it, so it never shows up here.
    std::vector<std::string> imageFiles() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() != ".trv") out.push_back(e.path().filename().string());
        return out;
    }
    // Checks all four fields of a box; every box these tests expect has only an Ok button.
    static void expectBox(const ShownBox& box, const std::string& text, const std::string& caption,
                          platform::Icon icon) {
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.caption, caption);
        EXPECT_EQ(box.buttons, platform::Buttons::Ok);
        EXPECT_EQ(box.icon, icon);
    }
};

TEST_F(SaveImageTest, ChecksBeforeTheDialog) {
    struct Case {
        DeviceModel model;
        int voices;
        uint32_t cardSectors;  // 0: the card of start-up
        const char* refusal;   // nullptr: the image is built
    };
    // The fourth and fifth cases differ by one sector: 14 fits two 1000-byte voices at two blocks
    // each, while 13 is one sector short and the refusal reports that shortfall as 512.
    const Case cases[] = {
        // Each refusal with what to do about it below.
        {DeviceModel::TarvelA, 100, 0,
         "Превышено допустимое количество голосов\nГолосов в таблице: 100, «Тарвел-А» берёт не больше 99. "
         "Уберите лишние или выберите «Тарвел-Б»."},
        {DeviceModel::TarvelB, 100, 0, nullptr},
        {DeviceModel::TarvelA, 99, 0, nullptr},
        // Two voices of 1000 bytes take two blocks each on the card.
        {DeviceModel::TarvelA, 2, 10 + 4, nullptr},
        {DeviceModel::TarvelA, 2, 10 + 3,
         "Превышен максимальный объем\nИзлишек: 512 (1 Кбайт). Уберите голоса или выберите карту больше."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.voices) + " voices, model " + image::ModelName(c.model));
        loader.clearTable();
        addNumberedVoices(c.voices);
        // Zero skips the call, so the card size set before this case stays in force.
        if (c.cardSectors) loader.SetCardSectors(c.cardSectors);
        loader.Model = c.model;
        // Choosing the model sets MaxVoices, checked below: 250 for TarvelB and 99 for TarvelA.
        loader.modelChosen();
        // Clears the logs after the table is set up, so only boxes and dialogs shown by saveImage
        // are counted.
        messages.shown.clear();
        dialogs.shown.clear();
        const auto image = (dir / "card.bix").string();
        dialogs.saveAnswers = {image};

        images.saveImage();

        EXPECT_EQ(loader.MaxVoices, c.model == DeviceModel::TarvelB ? 250u : 99u);
        // Exactly one box either way: the refusal, or the confirmation once the image is written.
        ASSERT_EQ(messages.shown.size(), 1u);
        if (c.refusal) {
            expectBox(messages.shown[0], c.refusal, "Ошибка", platform::Icon::Error);
            EXPECT_TRUE(dialogs.shown.empty()) << "refused before the dialog";
        } else {
            expectBox(messages.shown[0], ImageSavedText(image), "Сообщение", platform::Icon::Information);
            // A built image is larger than 64 blocks of 512 bytes, that is 32768 bytes.
            EXPECT_GT(std::filesystem::file_size(image), 64u * 512);
        }
        EXPECT_EQ(std::filesystem::exists(image), c.refusal == nullptr);
        std::filesystem::remove(image);
        // Puts back a large card, so a later case with cardSectors 0 does not inherit a small card
        // from this one.
        loader.SetCardSectors(4096000);
    }
}

TEST_F(SaveImageTest, DialogAndFileName) {
    addVoices(2);
    // The first answer cancels the dialog; the second gives a name without an extension.
    dialogs.saveAnswers = {std::nullopt, (dir / "card").string()};

    images.saveImage();
    EXPECT_TRUE(imageFiles().empty()) << "a cancelled dialog builds nothing";
    EXPECT_TRUE(messages.shown.empty());
    // The options of the last dialog shown, which is the cancelled one.
    const auto& options = dialogs.shown.back();
    EXPECT_EQ(options.defaultExt, "bix");
    EXPECT_EQ(options.filter, "*.bix|*.bix");
    EXPECT_TRUE(options.overwritePrompt);

    images.saveImage();
    EXPECT_EQ(imageFiles(), std::vector<std::string>{"card.bix"});
    ASSERT_EQ(messages.shown.size(), 1u);
    // The name as saved, with the extension the dialog added, and its size.
    EXPECT_EQ(messages.shown[0].text,
              "Готово\nОбраз сохранён: card.bix, " + SizeText(std::filesystem::file_size(dir / "card.bix")));
}

// The real dialog leaves the process in the folder the user went to.
class FolderMovingDialogs : public platform::testing::ScriptedFileDialogs {
public:
    std::filesystem::path moveTo;
    // Moves the process's current folder before answering; the fixture's destructor restores the
    // starting folder afterwards.
    std::optional<std::string> saveFile(const platform::FileDialogOptions& options) override {
        std::filesystem::current_path(moveTo);
        return ScriptedFileDialogs::saveFile(options);
    }
};

TEST_F(SaveImageTest, VoicesFromAListDoNotFollowTheCurrentFolder) {
    std::filesystem::create_directories(dir / "voices");
    std::filesystem::create_directories(dir / "images");
    voice::WriteVoiceFile((dir / "voices" / "near.trv").string(), voice::VoiceFileHeader{}, {});
    const auto list = textFile("voices/list.txt", "near.trv\r\n");
    FolderMovingDialogs moving;
    moving.moveTo = dir / "images";
    // A separate document is needed because the fixture's loader is bound to the plain scripted
    // dialogs; it reuses the scratch settings path.
    LoaderDocument local{messages, moving, temp};
    local.settingsPath = loader.settingsPath;
    local.start();
    ListCommands(local, messages, moving).LoadListFile(list);
    // The relative name in the list is resolved against the list's own folder, not the current
    // one.
    ASSERT_EQ(local.table.cell(1, ColPath), (dir / "voices" / "near.trv").string());
    moving.saveAnswers = {(dir / "images" / "card.bix").string()};

    ImageCommands(local, messages, moving).saveImage();

    // The build leaves the current folder where the dialog moved it, yet still finds the voice
    // through its stored full path.
    EXPECT_EQ(std::filesystem::current_path(), dir / "images");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, ImageSavedText((dir / "images" / "card.bix").string()));
    EXPECT_TRUE(std::filesystem::exists(dir / "images" / "card.bix"));
}

// Runs `during` as voice `atRow` starts, the way a window message handled
// between two voices would.
class ScriptedProgress : public BuildProgress {
public:
    using BuildProgress::BuildProgress;
    int atRow = 0;
    std::function<void()> during;
    std::vector<int> rows;
    // Records the loader's selected row rather than the argument, so the tests can check that the
    // selection follows the voice being built.
    void voiceStarted(int row) override {
        BuildProgress::voiceStarted(row);
        rows.push_back(loader_.Row());
        // atRow 0 never matches, because rows start at 1; an empty `during` is skipped.
        if (row == atRow && during) during();
    }
};

TEST_F(SaveImageTest, EscCancelsOnlyTheRunningBuild) {
    struct Case {
        bool escBefore;
        int escAtRow;  // 0: never
        bool built;
    };
    // Esc pressed before the build does not stop it; Esc as voice 2 starts stops the build, so
    // voice 3 never starts; without Esc all three voices start.
    const Case cases[] = {{true, 0, true}, {false, 2, false}, {false, 0, true}};
    addVoices(3);
    ScriptedProgress progress(loader);
    loader.buildObserver = &progress;
    const auto image = (dir / "card.bix").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escAtRow);
        messages.shown.clear();
        progress.rows.clear();
        progress.atRow = c.escAtRow;
        // Cancels from inside the build, the way an Esc key handled between voices would.
        progress.during = [&] { loader.cancelJob(); };
        if (c.escBefore) loader.cancelJob();
        dialogs.saveAnswers = {image};

        images.saveImage();

        EXPECT_EQ(std::filesystem::exists(image), c.built);
        EXPECT_EQ(messages.shown.size(), c.built ? 1u : 0u) << "no message on cancel";
        EXPECT_EQ(progress.rows, (c.built ? std::vector<int>{1, 2, 3} : std::vector<int>{1, 2}));
        // Whether the build is cancelled or completed, its end selects row 1 again and frees the
        // commands.
        EXPECT_EQ(loader.Row(), 1);
        EXPECT_FALSE(loader.jobRunning());
        EXPECT_TRUE(loader.view.commandsFree);
        EXPECT_TRUE(loader.view.canSaveImage);
        std::filesystem::remove(image);
    }
}

TEST_F(SaveImageTest, AnExceptionDuringTheBuildFreesTheCommands) {
    addVoices(3);
    ScriptedProgress progress(loader);
    loader.buildObserver = &progress;
    progress.atRow = 2;
    // The exception leaves the observer and propagates out of saveImage.
    progress.during = [] { throw std::runtime_error("out of memory"); };
    const auto image = (dir / "card.bix").string();
    dialogs.saveAnswers = {image};

    EXPECT_THROW(images.saveImage(), std::runtime_error);

    EXPECT_FALSE(loader.jobRunning());
    EXPECT_TRUE(loader.view.commandsFree);
    EXPECT_TRUE(loader.view.canSaveImage && loader.view.canRemove);
    EXPECT_EQ(loader.Row(), 1) << "the build's end selects the first voice";
    // An interrupted build leaves no image file behind.
    EXPECT_FALSE(std::filesystem::exists(image));

    // Clearing the callback lets the retry build all three voices.
    progress.during = nullptr;
    dialogs.saveAnswers = {image};
    images.saveImage();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, ImageSavedText(image)) << "the next build runs";
}

TEST_F(SaveImageTest, CommandsAreHeldOffWhileBuilding) {
    const auto extra = voiceFile("extra.trv");
    const auto list = textFile("more.txt", "extra.trv\r\n");
    // Each command is issued from inside a running build; none of them may change the table, open
    // a dialog or write a second image.
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"another build", [&] { images.saveImage(); }},
        {"add", [&] { loader.addVoicesFromDialog(); }},
        {"dialog answer", [&] { loader.addVoiceFiles({extra}); }},
        {"remove", [&] { loader.removeSelected(); }},
        {"clear", [&] { loader.clearTable(); }},
        {"move", [&] { loader.moveByKey(LoaderDocument::Key::Up, true); }},
        {"list", [&] { lists.openList(); }},
        {"list file", [&] { lists.LoadListFile(list); }},
        {"save list", [&] { lists.saveList(); }},
    };
    addVoices(3);
    // With a card chosen, canWriteCard can be expected to return once the build is over.
    loader.view.cardIndex = 0;  // a card is chosen
    ScriptedProgress progress(loader);
    loader.buildObserver = &progress;
    progress.atRow = 2;
    for (const auto& entry : commands) {
        SCOPED_TRACE(entry.first);
        const auto& command = entry.second;
        LoaderView during;
        // Snapshots the view mid-build, and queues dialog answers so that any command slipping
        // through would act on them and be caught by the checks below.
        progress.during = [&] {
            during = loader.view;
            dialogs.openAnswers.push_back(std::vector<std::string>{extra});
            dialogs.saveAnswers.push_back((dir / "nested.bix").string());
            command();
        };
        dialogs.shown.clear();
        dialogs.saveAnswers = {(dir / "card.bix").string()};

        images.saveImage();

        EXPECT_EQ(names(), (std::vector<std::string>{"a.trv", "b.trv", "c.trv"}));
        // The only dialog is the one from the outer saveImage call.
        EXPECT_EQ(dialogs.shown.size(), 1u) << "no dialog but the first";
        EXPECT_FALSE(std::filesystem::exists(dir / "nested.bix"));
        EXPECT_TRUE(std::filesystem::exists(dir / "card.bix"));
        EXPECT_FALSE(during.commandsFree);
        for (bool enabled : {during.canListen, during.canWriteCard, during.canSaveImage,
                             during.canSaveList, during.canRemove, during.canClear,
                             during.canWriteImage})
            EXPECT_FALSE(enabled);
        EXPECT_TRUE(loader.view.commandsFree);
        EXPECT_TRUE(loader.view.canWriteCard && loader.view.canRemove);
        // Held-off commands leave their queued answers unused, so these are dropped before the
        // next command.
        dialogs.openAnswers.clear();
        dialogs.saveAnswers.clear();
        std::filesystem::remove(dir / "card.bix");
    }
}

TEST_F(SaveImageTest, PreviewFollowsTheTable) {
    std::vector<std::string> files;
    // Cyrillic names and brackets are included so that the preview has to draw them.
    for (const char* name : {"Утка.trv", "Гусь [зов].trv", "Лось.trv", "Тетерев.trv", "Рябчик.trv",
                             "Глухарь.trv"})
        files.push_back(voiceFile(name));
    const auto list = textFile("list.txt", "Утка.trv\r\nЛось.trv\r\n");
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"switch to the screen model", [&] {
             loader.Model = DeviceModel::TarvelB;
             loader.modelChosen();
         }},
        {"select", [&] { loader.selectRow(2); }},
        {"remove", [&] { loader.removeSelected(); }},
        {"move", [&] { loader.moveByKey(LoaderDocument::Key::Up, true); }},
        {"clear", [&] { loader.clearTable(); }},
        {"load a list", [&] {
             // Answers the box about keeping the cleared table with No.
             messages.answers = {platform::IDNO};  // the cleared table need not be kept
             lists.LoadListFile(list);
         }},
    };
    dialogs.openAnswers.push_back(files);
    loader.addVoicesFromDialog();
    // Selects the last of the six voices before the first step.
    loader.selectRow(6);
    const image::ScreenPreview empty;
    // The starting model draws nothing, so the preview equals a fresh, empty ScreenPreview.
    ASSERT_EQ(loader.preview.oledscreen(), empty.oledscreen()) << "nothing drawn for the model without screen";
    QImage before = loader.preview.oledscreen();
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        std::vector<std::string> shown = names();
        image::ScreenPreview expected;
        // The expected picture is rendered from the current names and selected row for TarvelB,
        // and must match what the loader shows.
        expected.RefreshScreenPreview(shown, loader.Row(), DeviceModel::TarvelB);
        EXPECT_EQ(loader.preview.oledscreen(), expected.oledscreen());
        // Each step must change the screen, so a preview that stopped refreshing would fail here.
        EXPECT_NE(loader.preview.oledscreen(), before) << "every step changes what the screen shows";
        before = loader.preview.oledscreen();
    }
}

}  // namespace
}  // namespace loader::testing
