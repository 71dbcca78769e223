/*
 * Drives the list commands of a created form through the fixture's scripted dialogs and message
 * boxes. Each test queues the paths an open or save dialog will return and the answers a message
 * box will give, then presses GetListBtnClick, SaveListBtnClick or another button. It then checks
 * the table's names, paths and numbers, the messages shown and the files left in dir.
 */
#include "loader_fixture.h"

namespace loader::testing {
namespace {

class ListCommandsTest : public LoaderTest {
protected:
    // Each test starts from a form on which FormCreate has already run.
    void SetUp() override { loader.FormCreate(); }
};

// The list mixes leading blanks and a tab, an empty CRLF line, a name followed by a tab and a
// comment, and an absolute path. The expected names show that empty lines are skipped, text after
// a tab is dropped, and relative names are found beside the list.
TEST_F(ListCommandsTest, LoadAppendsEntriesFoundBesideTheList) {
    std::filesystem::create_directories(dir / "lists");
    // With the working folder at "/", resolving entries from the working folder instead of the
    // list's folder would miss every file under lists.
    std::filesystem::current_path("/");
    addVoices(2);
    const auto elsewhere = voiceFile("far.trv");
    voice::VoiceFileHeader h;
    voice::WriteVoiceFile((dir / "lists" / "near.trv").string(), h, {});
    voice::WriteVoiceFile((dir / "lists" / "чайка.trv").string(), h, {});
    const auto list = textFile("lists/list.txt", "  \tnear.trv\r\n\r\nnear.trv\tcomment\n" + elsewhere +
                                                     "\r\n\xf7\xe0\xe9\xea\xe0.trv\r\n");
    dialogs.openAnswers.push_back(std::vector<std::string>{list});
    int repaints = 0;
    loader.hooks.RepaintTable = [&] { ++repaints; };

    loader.GetListBtnClick();

    EXPECT_EQ(names(), (std::vector<std::string>{"a.trv", "b.trv", "near.trv", "near.trv", "far.trv",
                                                 "чайка.trv"}));
    EXPECT_EQ(loader.table.cell(3, ColPath), (dir / "lists" / "near.trv").string());
    EXPECT_EQ(loader.table.cell(5, ColPath), elsewhere);
    EXPECT_EQ(loader.table.cell(6, ColNumber), "06");
    EXPECT_EQ(repaints, 4);
    EXPECT_EQ(std::filesystem::current_path(), "/") << "the process stays where it started";
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(dialogs.shown[1].filter, "*.pls; *.txt|*.pls; *.txt|Все файлы|*.*");
    EXPECT_FALSE(dialogs.shown[1].multiSelect);
}

// missing.trv is the third of four entries. OK skips it and loading goes on to 4.trv, while Cancel
// stops after the two before it. Either way exactly one message is shown, the second row reads 02
// and row 1 is current.
TEST_F(ListCommandsTest, FailedEntries) {
    struct Case {
        int answer;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {platform::IDOK, {"1.trv", "2.trv", "4.trv"}},
        {platform::IDCANCEL, {"1.trv", "2.trv"}},
    };
    voiceFile("1.trv");
    voiceFile("2.trv");
    voiceFile("4.trv");
    const auto list = textFile("list.pls", "1.trv\r\n2.trv\r\nmissing.trv\r\n4.trv\r\n");
    for (const auto& c : cases) {
        // Clearing first makes both cases start from an empty table.
        loader.B_delallClick();
        messages.shown.clear();
        messages.answers = {c.answer};
        dialogs.openAnswers.push_back(std::vector<std::string>{list});
        loader.GetListBtnClick();
        EXPECT_EQ(names(), c.rows);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Файл missing.trv не найден");
        EXPECT_EQ(loader.table.cell(2, ColNumber), "02");
        EXPECT_EQ(loader.Row(), 1);
    }
}

// A list that does not exist leaves the one voice in place and shows one error naming the list.
TEST_F(ListCommandsTest, UnreadableListLeavesTableAlone) {
    addVoices(1);
    dialogs.openAnswers.push_back(std::vector<std::string>{(dir / "none.txt").string()});
    loader.GetListBtnClick();
    EXPECT_EQ(names(), std::vector<std::string>{"a.trv"});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Ошибка");
    EXPECT_NE(messages.shown[0].text.find("none.txt"), std::string::npos);
}

TEST_F(ListCommandsTest, SaveWritesOneCrlfLineAVoiceAndKeepsTheFolder) {
    addVoices(3);
    std::filesystem::current_path(dir);
    // The target first holds longer text, so reading back exactly three CRLF lines shows that the
    // old contents were fully replaced.
    const auto target = textFile("saved.txt", "old content that is longer than the new list\r\n");
    dialogs.saveAnswers.push_back(target);
    loader.SaveListBtnClick();

    EXPECT_EQ(readFile(target), "a.trv\r\nb.trv\r\nc.trv\r\n");
    EXPECT_EQ(std::filesystem::current_path(), dir);
    EXPECT_TRUE(messages.shown.empty());
    const auto& options = dialogs.shown.back();
    EXPECT_EQ(options.title, "Сохранение списка");
    EXPECT_EQ(options.filter, "*.txt;*.pls|*.txt;*.pls");
    EXPECT_EQ(options.defaultExt, "txt");
    EXPECT_FALSE(options.overwritePrompt);
    // Four entries leave no room for a temporary left beside the saved list.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 4) << "no file left behind";

    dialogs.openAnswers.push_back(std::vector<std::string>{target});
    loader.GetListBtnClick();
    // Loading the saved list appends its three voices to the three already there: 1 + 6 rows.
    EXPECT_EQ(loader.table.RowCount(), 7) << "the saved list loads again";
}

// A voice in the list's folder is saved by its bare name, one below it by a relative path with
// '/', and one elsewhere by its absolute path.
TEST_F(ListCommandsTest, SavedEntriesAreRelativeToTheNewListWhereTheVoiceLiesBelowIt) {
    std::filesystem::create_directories(dir / "set" / "birds");
    std::filesystem::create_directories(dir / "other");
    voice::VoiceFileHeader h;
    const std::string inside = (dir / "set" / "owl.trv").string();
    const std::string below = (dir / "set" / "birds" / "чайка.trv").string();
    const std::string beside = (dir / "other" / "owl.trv").string();
    for (const auto& path : {inside, below, beside}) voice::WriteVoiceFile(path, h, {});
    dialogs.openAnswers.push_back(std::vector<std::string>{inside, below, beside});
    loader.B_addClick();
    const auto target = (dir / "set" / "list.txt").string();
    dialogs.saveAnswers.push_back(target);

    loader.SaveListBtnClick();

    EXPECT_EQ(readFile(target), "owl.trv\r\nbirds/чайка.trv\r\n" + beside + "\r\n");
    // Loaded again from elsewhere, the list names the same voices.
    loader.B_delallClick();
    // The working folder other also holds an owl.trv, so owl.trv must still resolve to set/owl.trv
    // from the list.
    std::filesystem::current_path(dir / "other");
    dialogs.openAnswers.push_back(std::vector<std::string>{target});
    loader.GetListBtnClick();
    ASSERT_EQ(loader.table.RowCount(), 4);
    EXPECT_EQ(loader.table.cell(1, ColPath), inside);
    EXPECT_EQ(loader.table.cell(2, ColPath), below);
    EXPECT_EQ(loader.table.cell(3, ColPath), beside);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ListCommandsTest, FailedSaveKeepsTheOldList) {
    addVoices(2);
    const auto target = textFile("saved.txt", "old.trv\r\n");
    // A folder occupying target + ".saving" makes the save fail; the old list must survive and one
    // error must be shown.
    std::filesystem::create_directories(target + ".saving");
    dialogs.saveAnswers.push_back(target);
    loader.SaveListBtnClick();
    EXPECT_EQ(readFile(target), "old.trv\r\n");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Ошибка");

    messages.shown.clear();
    // A save into a folder that does not exist fails with one message, and the folder is not
    // created.
    dialogs.saveAnswers.push_back((dir / "no" / "such" / "folder.txt").string());
    loader.SaveListBtnClick();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

// With no answers queued, both dialogs come back cancelled.
TEST_F(ListCommandsTest, CancelledDialogsChangeNothing) {
    addVoices(1);
    loader.GetListBtnClick();
    loader.SaveListBtnClick();
    EXPECT_EQ(names(), std::vector<std::string>{"a.trv"});
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace loader::testing
