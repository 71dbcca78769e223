/*
 * Tests the list commands against a started loader document. Loading covers how entries are parsed
 * and resolved from the list's folder, entries that fail, and list files that must be refused
 * whole. Saving covers the line format, entries relative to the new list, and writes that fail or
 * are refused. Further tests cover the modified state and its question, files opened together, and
 * the model remembered for each list. Each test works in the fixture's folder, with message box
 * and dialog answers queued before the command runs.
 */
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>

#include "loader/table/open_files.h"
#include "loader/table/tests/loader_fixture.h"
#include "platform/testing/hostile_files.h"

namespace loader::testing {
namespace {

class ListCommandsTest : public LoaderTest {
protected:
    // Each test starts from the document after start-up, as the main window has it.
    void SetUp() override { loader.start(); }
};

TEST_F(ListCommandsTest, LoadAppendsEntriesFoundBesideTheList) {
    std::filesystem::create_directories(dir / "lists");
    // With the process at the root, a relative entry can only be found from the list's folder.
    std::filesystem::current_path("/");
    addVoices(2);
    const auto elsewhere = voiceFile("far.trv");
    voice::VoiceFileHeader h;
    voice::WriteVoiceFile((dir / "lists" / "near.trv").string(), h, {});
    voice::WriteVoiceFile((dir / "lists" / "чайка.trv").string(), h, {});
    // The first entry has leading blanks and a tab, a blank line follows, and the third entry ends
    // at a tab before trailing text. All three yield near.trv, and the blank line yields no row.
    const auto list = textFile("lists/list.txt", "  \tnear.trv\r\n\r\nnear.trv\tcomment\n" + elsewhere +
                                                     "\r\n\xf7\xe0\xe9\xea\xe0.trv\r\n");
    dialogs.openAnswers.push_back(std::vector<std::string>{list});
    int repaints = 0;
    loader.hooks.RepaintTable = [&] { ++repaints; };
    // The two voices added by hand are not kept in a list: asked, and not saved.
    messages.answers = {platform::IDNO};

    // The two hand-added voices make the table modified, so the queued Нет lets the load go on
    // without saving.
    lists.openList();

    EXPECT_EQ(names(), (std::vector<std::string>{"a.trv", "b.trv", "near.trv", "near.trv", "far.trv",
                                                 "чайка.trv"}));
    // The row keeps the resolved absolute path, not the bare name of the entry.
    EXPECT_EQ(loader.table.cell(3, ColPath), (dir / "lists" / "near.trv").string());
    EXPECT_EQ(loader.table.cell(5, ColPath), elsewhere);
    // Numbers are shown with two digits.
    EXPECT_EQ(loader.table.cell(6, ColNumber), "06");
    EXPECT_EQ(repaints, 4);
    EXPECT_EQ(std::filesystem::current_path(), "/") << "the process stays where it started";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Сохранить изменения в списке?");
    EXPECT_EQ(dialogs.shown[1].filter, "*.pls; *.txt|*.pls; *.txt|Все файлы|*.*");
    // The list dialog takes one file, filtered to .pls and .txt.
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
        loader.clearTable();
        messages.shown.clear();
        // Once a list has been loaded and cleared, the table is modified: the
        // question comes first and is answered "Нет".
        const bool asks = loader.Modified();
        messages.answers = asks ? std::deque<int>{platform::IDNO, c.answer} : std::deque<int>{c.answer};
        dialogs.openAnswers.push_back(std::vector<std::string>{list});
        lists.openList();
        EXPECT_EQ(names(), c.rows);
        ASSERT_EQ(messages.shown.size(), asks ? 2u : 1u);
        EXPECT_EQ(messages.shown.back().text, "Файл missing.trv не найден");
        EXPECT_EQ(loader.table.cell(2, ColNumber), "02");
        // After the load the first voice row is selected.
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
    // A sparse file one byte over 16 MiB.
    std::filesystem::resize_file(textFile("huge.txt", ""), 16 * 1024 * 1024 + 1);
    // The second line is 4101 bytes, over the 4096 limit. The valid a.trv before it must not be
    // added: the whole list is refused.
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
        lists.openList();
        // Only the voice added by hand stays, so nothing of the list reached the table.
        EXPECT_EQ(names(), std::vector<std::string>{"a.trv"});
        // Only the error shows, even though the table is modified: a list that cannot be read is
        // refused before any question about saving.
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].caption, "Ошибка");
        EXPECT_EQ(messages.shown[0].text, c.message);
    }
}

TEST_F(ListCommandsTest, SaveWritesOneCrlfLineAVoiceAndKeepsTheFolder) {
    addVoices(3);
    std::filesystem::current_path(dir);
    // The old content is longer than the new list, so a leftover tail would show in the file.
    const auto target = textFile("saved.txt", "old content that is longer than the new list\r\n");
    dialogs.saveAnswers.push_back(target);
    lists.saveList();

    // The file holds exactly the new list, one CRLF line per voice.
    EXPECT_EQ(readFile(target), "a.trv\r\nb.trv\r\nc.trv\r\n");
    EXPECT_EQ(std::filesystem::current_path(), dir);
    EXPECT_TRUE(messages.shown.empty());
    const auto& options = dialogs.shown.back();
    EXPECT_EQ(options.title, "Сохранение списка");
    EXPECT_EQ(options.filter, "*.txt;*.pls|*.txt;*.pls");
    EXPECT_EQ(options.defaultExt, "txt");
    // The dialog does not ask before replacing; the command replaces the file itself.
    EXPECT_FALSE(options.overwritePrompt);
    // The three voices and the saved list, with no temporary left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 4) << "no file left behind";

    dialogs.openAnswers.push_back(std::vector<std::string>{target});
    lists.openList();
    // Three voices plus three loaded, plus row 0, which holds no voice, give 7. No question comes
    // first, since the table was just kept.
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
    loader.addVoicesFromDialog();
    const auto target = (dir / "set" / "list.txt").string();
    dialogs.saveAnswers.push_back(target);

    lists.saveList();

    // owl.trv lies beside the list, and the birds voice lies below it, so both are written
    // relative to it. The voice in the other folder is written with its full path.
    EXPECT_EQ(readFile(target), "owl.trv\r\nbirds/чайка.trv\r\n" + beside + "\r\n");
    // Loaded again from elsewhere, the list names the same voices.
    loader.clearTable();
    // The process's folder moves away from the list, so the relative entries must resolve from the
    // list's own folder.
    std::filesystem::current_path(dir / "other");
    dialogs.openAnswers.push_back(std::vector<std::string>{target});
    messages.answers = {platform::IDNO};  // the cleared table is not kept
    lists.openList();
    // Three voices plus row 0.
    ASSERT_EQ(loader.table.RowCount(), 4);
    EXPECT_EQ(loader.table.cell(1, ColPath), inside);
    EXPECT_EQ(loader.table.cell(2, ColPath), below);
    EXPECT_EQ(loader.table.cell(3, ColPath), beside);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Сохранить изменения в списке?");
}

// An entry is the file the file system finds from the list's folder, as
// `cat` run there would find it: a bare name is the voice beside the list;
// an entry with folders that names no file is not found, even where a voice
// of its name lies beside the list; ".." after a linked folder goes up from
// where the link leads.
TEST_F(ListCommandsTest, EntriesAreTheFilesTheFileSystemFindsFromTheListsFolder) {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "moved" / "birds");
    fs::create_directories(dir / "real" / "set");
    voice::VoiceFileHeader small, large, beyond;
    // The data lengths tell the files apart in the size column, showing which of two same-named
    // files was loaded.
    large.dataLength = 5000;
    beyond.dataLength = 7000;
    for (const char* name : {"чайка.trv", "owl.trv", "crane.trv", "wren.trv", "a.trv"})
        voice::WriteVoiceFile((dir / "moved" / name).string(), small, {});
    voice::WriteVoiceFile((dir / "moved" / "birds" / "wren.trv").string(), large, {});
    // moved/set is a link to real/set: its ".." is real, where another a.trv lies.
    voice::WriteVoiceFile((dir / "real" / "a.trv").string(), beyond, {});
    fs::create_directory_symlink(dir / "real" / "set", dir / "moved" / "set");
    const auto list = textFile("moved/list.txt",
                               "чайка.trv\r\nbirds/чайка.trv\r\n/home/someone/voices/owl.trv\r\n"
                               "C:\\Голоса\\crane.trv\r\nbirds/wren.trv\r\nset/../a.trv\r\n./birds/../owl.trv\r\n");
    // One Ок for each of the three missing entries, each letting the load go on.
    messages.answers = {platform::IDOK, platform::IDOK, platform::IDOK};
    dialogs.openAnswers.push_back(std::vector<std::string>{list});

    lists.openList();

    // birds/чайка.trv, the absolute path and the backslashed entry are not found. birds/wren.trv
    // is the large file below the list, set/../a.trv is the one in real, and ./birds/../owl.trv is
    // the owl beside the list.
    EXPECT_EQ(names(), (std::vector<std::string>{"чайка.trv", "wren.trv", "a.trv", "owl.trv"}));
    EXPECT_EQ(loader.table.cell(1, ColPath), (dir / "moved" / "чайка.trv").string());
    EXPECT_EQ(loader.table.cell(2, ColPath), (dir / "moved" / "birds" / "wren.trv").string());
    EXPECT_EQ(loader.table.cell(2, ColSize), "5000");
    EXPECT_EQ(loader.table.cell(3, ColPath), (dir / "real" / "a.trv").string());
    EXPECT_EQ(loader.table.cell(3, ColSize), "7000") << "the a.trv `cat` finds, not the one beside the list";
    EXPECT_EQ(loader.table.cell(4, ColPath), (dir / "moved" / "owl.trv").string());
    std::vector<std::string> shown;
    for (const auto& box : messages.shown) shown.push_back(box.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"Файл birds/чайка.trv не найден",
                                               "Файл /home/someone/voices/owl.trv не найден",
                                               "Файл C:\\Голоса\\crane.trv не найден"}));
}

TEST_F(ListCommandsTest, FailedSaveKeepsTheOldList) {
    addVoices(2);
    const auto target = textFile("saved.txt", "old.trv\r\n");
    // What an older writer used as its temporary, planted by someone else:
    // no obstacle and untouched.
    std::filesystem::create_directories(target + ".saving");
    {
        // A limit of 4 bytes: the first line, a.trv with CRLF, is already 7 bytes, so the write
        // fails partway.
        platform::testing::FileSizeLimit full(4);  // the disk fills up mid-list
        dialogs.saveAnswers.push_back(target);
        lists.saveList();
    }
    // The old list is still whole, so the failed write never touched it.
    EXPECT_EQ(readFile(target), "old.trv\r\n");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Ошибка");
    EXPECT_EQ(messages.shown[0].text, "Не удалось сохранить список " + target);
    // The planted folder is still there, and no file whose name holds .part is left behind.
    EXPECT_EQ(platform::testing::FolderEntries(dir.string()).count("saved.txt.saving"), 1u);
    for (const auto& name : platform::testing::FolderEntries(dir.string()))
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;

    messages.shown.clear();
    // The folders of a path that does not exist are not created for the list.
    dialogs.saveAnswers.push_back((dir / "no" / "such" / "folder.txt").string());
    lists.saveList();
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
        lists.saveList();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Файл " + path + " - не обычный файл, заменить его нельзя");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // The file behind the link keeps its content.
    EXPECT_EQ(readFile(victim), "victim");

    // With the old list removed, saving works again, so the refusals above left the command
    // usable.
    ASSERT_TRUE(std::filesystem::remove(target));
    dialogs.saveAnswers.push_back(target);
    lists.saveList();
    EXPECT_EQ(readFile(target), "a.trv\r\nb.trv\r\n");
}

// A list the user made read-only stays as it was, with the message of a
// list that cannot be saved. Tried as a user: root may write anything.
TEST_F(ListCommandsTest, SaveLeavesAListTheUserProtected) {
    addVoices(2);
    const auto target = textFile("protected.txt", "old.trv\r\n");
    // The folder is the user's, so a new file could be renamed over the read-only list; the list
    // must still stay as it was.
    platform::testing::GiveToUnprivileged(dir.string());
    platform::testing::GiveToUnprivileged(target);
    ::chmod(target.c_str(), 0444);
    dialogs.saveAnswers.push_back(target);
    // The checks are folded into the lambda's 0/1 result, which the test then compares.
    const int result = platform::testing::RunUnprivileged([&] {
        const bool saved = lists.saveList();
        return !saved && messages.shown.size() == 1 &&
                       messages.shown[0].text == "Не удалось сохранить список " + target && loader.Modified()
                   ? 0
                   : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(target), "old.trv\r\n");
    // Exactly the voices and the list: no temporary was left in the writable folder.
    EXPECT_EQ(platform::testing::FolderEntries(dir.string()),
              (std::set<std::string>{"a.trv", "b.trv", "protected.txt"}));
}

TEST_F(ListCommandsTest, CancelledDialogsChangeNothing) {
    // No dialog answers are queued, so both dialogs come back cancelled.
    addVoices(1);
    lists.openList();
    lists.saveList();
    EXPECT_EQ(names(), std::vector<std::string>{"a.trv"});
    EXPECT_TRUE(messages.shown.empty());
}

// The table is a document: every change since it was last kept in a list
// makes it modified, and undoing back to that point makes it clean again;
// the document announces each turn.
TEST_F(ListCommandsTest, EveryChangeMakesTheTableModifiedUntilUndone) {
    addVoices(3);
    dialogs.saveAnswers.push_back((dir / "kept.txt").string());
    ASSERT_TRUE(lists.saveList());
    std::vector<bool> announced;
    // Connected after the list was kept, so only the turns caused by the steps below are recorded.
    QObject::connect(&loader, &LoaderDocument::modifiedChanged, [&](bool m) { announced.push_back(m); });
    ASSERT_FALSE(loader.Modified());
    const auto other = textFile("other.txt", "a.trv\r\n");
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"add", [&] { loader.addVoiceFiles({voiceFile("d.trv")}); }},
        {"remove", [&] { loader.removeSelected(); }},
        {"move", [&] { loader.selectRow(2), loader.moveByKey(LoaderDocument::Key::Up, true); }},
        {"clear", [&] { loader.clearTable(); }},
        {"load another list", [&] { lists.LoadListFile(other); }},
        {"another model", [&] {
             loader.Model = DeviceModel::TarvelB;
             loader.modelChosen();
         }},
    };
    for (const auto& [what, change] : steps) {
        SCOPED_TRACE(what);
        announced.clear();
        change();
        EXPECT_TRUE(loader.Modified());
        // Exactly one announcement for each turn, however many changes the step made.
        EXPECT_EQ(announced, std::vector<bool>{true});
        // A model choice is not a step of the undo stack, so it is put back by choosing the kept
        // model again, which makes the table clean.
        if (loader.Model == DeviceModel::TarvelB) {
            loader.Model = DeviceModel::TarvelA;
            loader.modelChosen();
        } else {
            loader.Undo();
        }
        EXPECT_FALSE(loader.Modified());
        EXPECT_EQ(announced, (std::vector<bool>{true, false}));
        // The three kept voices are back after each step.
        EXPECT_EQ(names(), (std::vector<std::string>{"a.trv", "b.trv", "c.trv"}));
    }
    EXPECT_TRUE(std::none_of(messages.shown.begin(), messages.shown.end(),
                             [](const auto& box) { return box.text == "Сохранить изменения в списке?"; }))
        << "a kept table asks nothing";
}

// A modified table opened over asks "Сохранить изменения в списке?": Да
// saves as "Сохранить список" does and goes on only once saved, Нет goes on,
// Отмена keeps everything as it was.
TEST_F(ListCommandsTest, ModifiedTableAsksBeforeAnotherListIsOpened) {
    voiceFile("x.trv");
    const auto other = textFile("other.txt", "x.trv\r\n");
    const auto saved = (dir / "saved.txt").string();
    struct Case {
        const char* what;
        std::deque<int> answers;
        std::optional<std::string> saveAs;  // the save dialog's answer
        bool loaded, written;
    };
    const Case cases[] = {
        {"Да", {platform::IDYES}, saved, true, true},
        {"Да, the save dialog cancelled", {platform::IDYES}, std::nullopt, false, false},
        {"Нет", {platform::IDNO}, std::nullopt, true, false},
        {"Отмена", {platform::IDCANCEL}, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loader.clearTable();
        // Removed so that each case starts without the file; a case that does not write it expects
        // it to read as empty.
        std::filesystem::remove(saved);
        addVoices(2);
        messages.shown.clear();
        messages.answers = c.answers;
        // A save answer of nullopt is the save dialog cancelled, so Да does not go on.
        dialogs.saveAnswers = {c.saveAs};
        lists.LoadListFile(other);

        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Сохранить изменения в списке?");
        EXPECT_EQ(messages.shown[0].caption, "Предупреждение");
        EXPECT_EQ(messages.shown[0].buttons, platform::Buttons::YesNoCancel);
        EXPECT_FALSE(messages.shown[0].safeDefault) << "Да is the default, Esc is Отмена";
        EXPECT_EQ(names(), c.loaded ? (std::vector<std::string>{"a.trv", "b.trv", "x.trv"})
                                    : (std::vector<std::string>{"a.trv", "b.trv"}));
        EXPECT_EQ(readFile(saved), c.written ? "a.trv\r\nb.trv\r\n" : "");
        // After Да the loaded list was added to the saved voices, which is a change; in every
        // other case the voices added by hand stay unkept.
        EXPECT_TRUE(loader.Modified()) << "the list was added to the table, or nothing happened";
    }
}

// Files opened in one go (a drop, the command line) ask once, before the
// first list, and only where a list is among them.
TEST_F(ListCommandsTest, FilesOpenedTogetherAskOnceBeforeTheirLists) {
    addVoices(1);
    const auto x = voiceFile("x.trv");
    const auto other = textFile("other.txt", "x.trv\r\n");
    // Only a voice, so no question, and x.trv is added.
    OpenFiles(lists, {x});
    EXPECT_TRUE(messages.shown.empty()) << "voices alone are added to the table";
    messages.answers = {platform::IDCANCEL};
    // Отмена opens nothing: not even the voice x.trv, named before the list, is added.
    OpenFiles(lists, {x, other});
    EXPECT_EQ(names(), (std::vector<std::string>{"a.trv", "x.trv"}));
    messages.answers = {platform::IDNO};
    // With Нет, x.trv is added, and the list is loaded twice, each time adding its x.trv: four
    // x.trv rows in all.
    OpenFiles(lists, {x, other, other});
    EXPECT_EQ(names(), (std::vector<std::string>{"a.trv", "x.trv", "x.trv", "x.trv", "x.trv"}));
    std::vector<std::string> shown;
    for (const auto& box : messages.shown) shown.push_back(box.text);
    // One question for each call that held a list, none between the two lists of the third call.
    EXPECT_EQ(shown, std::vector<std::string>(2, "Сохранить изменения в списке?"));
}

// The model a list was saved with is remembered by the list's full path (the
// list itself holds only names) and chosen again when the list is opened;
// a list added to a table that holds voices leaves the model alone.
TEST_F(ListCommandsTest, ListOpensWithTheModelItWasSavedWith) {
    addVoices(2);
    const auto screenList = (dir / "screen.txt").string(), plainList = (dir / "plain.txt").string();
    loader.Model = DeviceModel::TarvelB;
    loader.modelChosen();
    dialogs.saveAnswers = {screenList};
    ASSERT_TRUE(lists.saveList());
    // Saving keeps the chosen model with the list, so the table is clean.
    EXPECT_FALSE(loader.Modified());
    loader.Model = DeviceModel::TarvelA;
    loader.modelChosen();
    EXPECT_TRUE(loader.Modified()) << "another model is a change";
    dialogs.saveAnswers = {plainList};
    ASSERT_TRUE(lists.saveList());
    EXPECT_EQ(readFile(screenList), "a.trv\r\nb.trv\r\n") << "the list format stays names only";

    struct Case {
        std::string list;
        DeviceModel before, after;
        bool voicesFirst;
    };
    const Case cases[] = {
        {screenList, DeviceModel::TarvelA, DeviceModel::TarvelB, false},
        {plainList, DeviceModel::TarvelB, DeviceModel::TarvelA, false},
        // Reached through a link to its folder it is the same list.
        {(dir / "link" / "screen.txt").string(), DeviceModel::TarvelA, DeviceModel::TarvelB, false},
        {screenList, DeviceModel::TarvelA, DeviceModel::TarvelA, true},
    };
    // The link is a second path to the same folder, for the third case.
    std::filesystem::create_directory_symlink(dir, dir / "link");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        platform::testing::ScriptedMessageBox box;
        // Each case uses a new document that shares the settings and list-model files, so the
        // models remembered above are read back.
        LoaderDocument fresh{box, dialogs, temp};
        fresh.settingsPath = loader.settingsPath;
        fresh.listModelsFile = loader.listModelsFile;
        fresh.start();
        fresh.Model = c.before;
        fresh.modelChosen();
        ListCommands freshLists{fresh, box, dialogs};
        // A table that already holds a voice keeps its model when the list is added.
        if (c.voicesFirst) fresh.addVoiceFiles({voiceFile("c.trv")});
        // Answers the unsaved-changes question when the table holds the voice added first.
        box.answers = {platform::IDNO};
        freshLists.LoadListFile(c.list);
        // The voice rows: the list's two, plus the one added first.
        EXPECT_EQ(fresh.table.voiceRows(), c.voicesFirst ? 3 : 2);
        EXPECT_EQ(fresh.Model, c.after);
        EXPECT_EQ(fresh.Modified(), c.voicesFirst) << "an opened list is the table as kept";
    }
}

}  // namespace
}  // namespace loader::testing
