#include <sys/stat.h>

#include "loader/table/tests/loader_fixture.h"
#include "platform/testing/hostile_files.h"

namespace loader::testing {
namespace {

class ListCommandsTest : public LoaderTest {
protected:
    void SetUp() override { loader.FormCreate(); }
};

TEST_F(ListCommandsTest, LoadAppendsEntriesFoundBesideTheList) {
    std::filesystem::create_directories(dir / "lists");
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

    lists.GetListBtnClick();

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
        loader.B_delallClick();
        messages.shown.clear();
        messages.answers = {c.answer};
        dialogs.openAnswers.push_back(std::vector<std::string>{list});
        lists.GetListBtnClick();
        EXPECT_EQ(names(), c.rows);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Файл missing.trv не найден");
        EXPECT_EQ(loader.table.cell(2, ColNumber), "02");
        EXPECT_EQ(loader.Row(), 1);
    }
}

TEST_F(ListCommandsTest, UnreadableListLeavesTableAlone) {
    // Each must be refused at once, naming the list: none may block, spin or
    // fill the memory.
    platform::testing::Deadline deadline(60);
    addVoices(1);
    ASSERT_EQ(mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.txt");
    std::filesystem::resize_file(textFile("huge.txt", ""), 16 * 1024 * 1024 + 1);
    textFile("long.txt", "a.trv\r\n" + std::string(4097, 'x') + ".trv\r\n");
    struct Case {
        std::string list, message;
    };
    const Case cases[] = {
        {(dir / "none.txt").string(), "Не удалось открыть список " + (dir / "none.txt").string()},
        {(dir / "fifo.txt").string(), "Список " + (dir / "fifo.txt").string() + " - не обычный файл"},
        {(dir / "folder.txt").string(), "Список " + (dir / "folder.txt").string() + " - не обычный файл"},
        {"/dev/zero", "Список /dev/zero - не обычный файл"},
        {"/dev/urandom", "Список /dev/urandom - не обычный файл"},
        {(dir / "huge.txt").string(), "Список " + (dir / "huge.txt").string() + " слишком велик (больше 16 МиБ)"},
        {(dir / "long.txt").string(), "Список " + (dir / "long.txt").string() + ": строка длиннее 4096 байт"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        messages.shown.clear();
        dialogs.openAnswers.push_back(std::vector<std::string>{c.list});
        lists.GetListBtnClick();
        EXPECT_EQ(names(), std::vector<std::string>{"a.trv"});
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].caption, "Ошибка");
        EXPECT_EQ(messages.shown[0].text, c.message);
    }
}

TEST_F(ListCommandsTest, SaveWritesOneCrlfLineAVoiceAndKeepsTheFolder) {
    addVoices(3);
    std::filesystem::current_path(dir);
    const auto target = textFile("saved.txt", "old content that is longer than the new list\r\n");
    dialogs.saveAnswers.push_back(target);
    lists.SaveListBtnClick();

    EXPECT_EQ(readFile(target), "a.trv\r\nb.trv\r\nc.trv\r\n");
    EXPECT_EQ(std::filesystem::current_path(), dir);
    EXPECT_TRUE(messages.shown.empty());
    const auto& options = dialogs.shown.back();
    EXPECT_EQ(options.title, "Сохранение списка");
    EXPECT_EQ(options.filter, "*.txt;*.pls|*.txt;*.pls");
    EXPECT_EQ(options.defaultExt, "txt");
    EXPECT_FALSE(options.overwritePrompt);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 4) << "no file left behind";

    dialogs.openAnswers.push_back(std::vector<std::string>{target});
    lists.GetListBtnClick();
    EXPECT_EQ(loader.table.RowCount(), 7) << "the saved list loads again";
}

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

    lists.SaveListBtnClick();

    EXPECT_EQ(readFile(target), "owl.trv\r\nbirds/чайка.trv\r\n" + beside + "\r\n");
    // Loaded again from elsewhere, the list names the same voices.
    loader.B_delallClick();
    std::filesystem::current_path(dir / "other");
    dialogs.openAnswers.push_back(std::vector<std::string>{target});
    lists.GetListBtnClick();
    ASSERT_EQ(loader.table.RowCount(), 4);
    EXPECT_EQ(loader.table.cell(1, ColPath), inside);
    EXPECT_EQ(loader.table.cell(2, ColPath), below);
    EXPECT_EQ(loader.table.cell(3, ColPath), beside);
    EXPECT_TRUE(messages.shown.empty());
}

// A list carried to another machine with its voices copied beside it:
// entries whose folders are gone are found by their bare name beside the
// list; an entry that is there as written wins, and one found nowhere is
// reported as the list names it.
TEST_F(ListCommandsTest, EntriesWithFoldersGoneAreFoundBesideTheList) {
    std::filesystem::create_directories(dir / "moved" / "birds");
    voice::VoiceFileHeader small, large;
    large.dataLength = 5000;
    for (const char* name : {"чайка.trv", "owl.trv", "crane.trv", "wren.trv"})
        voice::WriteVoiceFile((dir / "moved" / name).string(), small, {});
    voice::WriteVoiceFile((dir / "moved" / "birds" / "wren.trv").string(), large, {});
    const auto list = textFile("moved/list.txt",
                               "birds/чайка.trv\r\n/home/someone/voices/owl.trv\r\nC:\\Голоса\\crane.trv\r\n"
                               "birds/wren.trv\r\nbirds/gone.trv\r\n");
    messages.answers = {platform::IDOK};
    dialogs.openAnswers.push_back(std::vector<std::string>{list});

    lists.GetListBtnClick();

    EXPECT_EQ(names(), (std::vector<std::string>{"чайка.trv", "owl.trv", "crane.trv", "wren.trv"}));
    EXPECT_EQ(loader.table.cell(1, ColPath), (dir / "moved" / "чайка.trv").string());
    EXPECT_EQ(loader.table.cell(2, ColPath), (dir / "moved" / "owl.trv").string());
    EXPECT_EQ(loader.table.cell(3, ColPath), (dir / "moved" / "crane.trv").string());
    EXPECT_EQ(loader.table.cell(4, ColPath), (dir / "moved" / "birds" / "wren.trv").string());
    EXPECT_EQ(loader.table.cell(4, ColSize), "5000");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Файл birds/gone.trv не найден");
}

TEST_F(ListCommandsTest, FailedSaveKeepsTheOldList) {
    addVoices(2);
    const auto target = textFile("saved.txt", "old.trv\r\n");
    // What an older writer used as its temporary, planted by someone else:
    // no obstacle and untouched.
    std::filesystem::create_directories(target + ".saving");
    {
        platform::testing::FileSizeLimit full(4);  // the disk fills up mid-list
        dialogs.saveAnswers.push_back(target);
        lists.SaveListBtnClick();
    }
    EXPECT_EQ(readFile(target), "old.trv\r\n");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Ошибка");
    EXPECT_EQ(messages.shown[0].text, "Не удалось сохранить список " + target);
    EXPECT_EQ(platform::testing::FolderEntries(dir.string()).count("saved.txt.saving"), 1u);
    for (const auto& name : platform::testing::FolderEntries(dir.string()))
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;

    messages.shown.clear();
    dialogs.saveAnswers.push_back((dir / "no" / "such" / "folder.txt").string());
    lists.SaveListBtnClick();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));

    // A FIFO or a link at the list's name is refused, not written through.
    platform::testing::Deadline deadline(30);
    const std::string fifo = (dir / "fifo.txt").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto victim = textFile("victim.txt", "victim");
    const std::string link = (dir / "link.txt").string();
    std::filesystem::create_symlink(victim, link);
    for (const std::string& path : {fifo, link}) {
        messages.shown.clear();
        dialogs.saveAnswers.push_back(path);
        lists.SaveListBtnClick();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Файл " + path + " - не обычный файл, заменить его нельзя");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(victim), "victim");

    ASSERT_TRUE(std::filesystem::remove(target));
    dialogs.saveAnswers.push_back(target);
    lists.SaveListBtnClick();
    EXPECT_EQ(readFile(target), "a.trv\r\nb.trv\r\n");
}

TEST_F(ListCommandsTest, CancelledDialogsChangeNothing) {
    addVoices(1);
    lists.GetListBtnClick();
    lists.SaveListBtnClick();
    EXPECT_EQ(names(), std::vector<std::string>{"a.trv"});
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace loader::testing
