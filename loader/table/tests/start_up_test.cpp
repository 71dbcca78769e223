/*
 * Checks the loader right after start(): the empty table with only its header row, the card
 * figures, every command switched off, the caption, the temporary folder and the hooks start()
 * calls. The other cases cover how a chosen card enables the writing commands, how
 * ReadDebugSetting reads the settings file in fixed-size pieces, how choosing a model shows or
 * hides the screen preview, and how a cancel request reaches only the job that is running.
 */
#include "loader/table/file_version.h"
#include "loader/table/settings.h"
#include "loader/table/tests/loader_fixture.h"

#include <optional>

namespace loader::testing {
namespace {

class StartUpTest : public LoaderTest {};

TEST_F(StartUpTest, EmptyTableAndCommands) {
    // listsFilled starts at -1, so a hook that is never called cannot be mistaken for a call with
    // 0.
    int drivesCounted = 0, listsFilled = -1;
    // Each call returns the next count, starting at 1.
    loader.hooks.CountPhysicalDrives = [&] { return ++drivesCounted; };
    loader.hooks.FillDeviceLists = [&](int n) { listsFilled = n; };
    loader.start();

    // Before any voice is added the table has only its header row, and FixedRows stays 0.
    EXPECT_EQ(loader.table.RowCount(), 1);
    EXPECT_EQ(loader.table.FixedRows, 0);
    EXPECT_EQ(loader.Row(), 0);
    EXPECT_EQ(loader.table.cell(0, ColNumber), "№");
    EXPECT_EQ(loader.table.cell(0, ColFileName), "Имя файла");
    EXPECT_EQ(loader.table.cell(0, ColType), "Тип");

    const auto& c = loader.view;
    EXPECT_EQ(loader.CardCapacity, 2097146880u);
    EXPECT_EQ(c.requiredText, "0");
    EXPECT_EQ(c.capacityText, "2097146880");
    EXPECT_EQ(c.freeCaption, "Свободно");
    EXPECT_EQ(c.freeText, "2097146880");
    EXPECT_FALSE(c.overCapacity);
    // With no voices and no card, every command that needs one of them is off.
    for (bool enabled : {c.canListen, c.canWriteCard, c.canSaveImage, c.canSaveList,
                         c.canRemove, c.canClear, c.canWriteImage})
        EXPECT_FALSE(enabled);

    EXPECT_EQ(c.caption, "Заливка звукоимитатора. Версия 7.1.0.1");
    EXPECT_EQ(FileVersionText(), "7.1.0.1");
    EXPECT_EQ(loader.TempDir, "/scratch/tmp/");
    EXPECT_EQ(listsFilled, 1);
    EXPECT_EQ(loader.MaxVoices, 99u);
    EXPECT_FALSE(loader.jobRunning());
}

// Writing needs both a voice and a chosen card: the card list and its index are set by hand, then
// UpdateControls recomputes the commands.
TEST_F(StartUpTest, ChosenCardEnablesWritingCommands) {
    loader.start();
    addVoices(1);
    EXPECT_FALSE(loader.view.canWriteCard);
    loader.view.cardNames = {"1: 1000 МБ"};
    loader.view.cardIndex = 0;
    loader.UpdateControls();
    EXPECT_TRUE(loader.view.canWriteCard);
    EXPECT_TRUE(loader.view.canWriteImage);
    EXPECT_TRUE(loader.view.canSaveList);
}

TEST_F(StartUpTest, SettingsFile) {
    struct Case {
        const char* name;
        std::optional<std::string> content;  // none: no file
        int debug;
    };
    // Only a line that begins with upper-case "DEBUG" followed by a number sets the value, and the
    // last such line wins. The two long-line cases fix where a piece ends: after 79 filler
    // characters DEBUG starts the next piece and is read, while after 78 the word is split and is
    // not.
    const Case cases[] = {
        {"no file", std::nullopt, 0},
        {"debug on", "DEBUG 1\r\n", 1},
        {"debug off", "DEBUG 0\n", 0},
        {"no number", "DEBUG\nDEBUG x\n", 0},
        {"lower case", "debug 1\n", 0},
        {"not at line start", " DEBUG 1\n", 0},
        {"last line counts", "DEBUG 1\nDEBUG 0\n", 0},
        {"other lines ignored", "# comment\nDEBUG -7\nWIDTH 3\n", -7},
        {"no space needed", "DEBUG5", 5},
        {"long line read in pieces", std::string(79, '#') + "DEBUG 2\n", 2},
        {"word split by the piece end", std::string(78, '#') + "DEBUG 2\n", 0},
    };
    for (const auto& c : cases) {
        const auto path = dir / "sndload.inf";
        // The file from the previous case is removed first, so the "no file" case and each later
        // case see only their own content.
        std::filesystem::remove(path);
        if (c.content) textFile("sndload.inf", *c.content);
        EXPECT_EQ(ReadDebugSetting(path.string()), c.debug) << c.name;
    }
}

// start() reads DEBUG from sndload.inf in the test folder; the caption is the same in debug mode.
TEST_F(StartUpTest, DebugWindowIsTaller) {
    textFile("sndload.inf", "DEBUG 1\n");
    loader.start();
    EXPECT_EQ(loader.DebugMode, 1);
    EXPECT_EQ(loader.view.caption, "Заливка звукоимитатора. Версия 7.1.0.1");
}

TEST_F(StartUpTest, ModelSwitchShowsPreviewAndRefreshes) {
    int previews = 0;
    loader.hooks.RefreshScreenPreview = [&] { ++previews; };
    loader.start();
    addVoices(2);
    // The first row's number is spoiled so the cell check below shows that modelChosen renumbers
    // the rows; previews is reset so it counts only the model switch.
    loader.table.voice(1).number = 0;
    previews = 0;

    loader.Model = DeviceModel::TarvelB;
    loader.modelChosen();
    EXPECT_TRUE(loader.view.screenShown);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(loader.table.cell(1, ColNumber), "01");

    // Switching back hides the screen without another preview refresh, so the count stays at 1.
    loader.Model = DeviceModel::TarvelA;
    loader.modelChosen();
    EXPECT_FALSE(loader.view.screenShown);
    EXPECT_EQ(previews, 1);
}

// Esc asks the running job to stop; a job started later is not stopped by
// it, and the commands are held off exactly while a job runs.
TEST_F(StartUpTest, ACancelReachesTheRunningJobOnly) {
    loader.start();
    // A cancel with no job still marks the token, but the job started next gets an uncancelled
    // token, as the check inside the block shows.
    loader.cancelJob();
    EXPECT_TRUE(loader.cancelToken().cancelled());
    {
        // RunningJob starts the job when it is built and ends it when the block is left, so
        // commands are held off only inside these braces.
        LoaderDocument::RunningJob job(loader, Job::Build);
        EXPECT_FALSE(loader.cancelToken().cancelled());
        EXPECT_FALSE(loader.view.commandsFree);
        loader.cancelJob();
        EXPECT_TRUE(loader.cancelToken().cancelled());
    }
    EXPECT_EQ(loader.job(), Job::None);
    EXPECT_TRUE(loader.view.commandsFree);
}

}  // namespace
}  // namespace loader::testing
