// The table's edits as undoable steps, several rows selected and moved.
#include <algorithm>
#include <functional>

#include "loader/table/tests/loader_fixture.h"

namespace loader::testing {
namespace {

// Each test starts from a started loader with an empty table.
class TableEditsTest : public LoaderTest {
protected:
    void SetUp() override { loader.start(); }

    // Everything an edit changes that the window shows: the rows with their
    // numbers, the totals, the selection and the commands.
    struct Seen {
        // Rows below the header, each as "number name", so a renumbering shows up as a change.
        std::vector<std::string> rows;
        uint64_t required = 0;
        int row = 0;
        std::vector<int> selected;
        bool del = false, save = false;
        // The defaulted comparison covers every field, so one EXPECT_EQ checks rows, totals,
        // selection and commands together.
        bool operator==(const Seen&) const = default;
    };
    // Starts at row 1 to skip the header row.
    Seen seen() {
        Seen s;
        for (int r = 1; r < loader.table.RowCount(); ++r)
            s.rows.push_back(loader.table.cell(r, ColNumber) + " " + loader.table.cell(r, ColFileName));
        s.required = loader.RequiredBytes;
        s.row = loader.Row();
        s.selected = loader.SelectedRows();
        s.del = loader.view.canRemove;
        s.save = loader.view.canSaveList;
        return s;
    }
};

// Each edit is one step: undone, the table is as before with its numbers,
// totals, selection and commands; done again, as after.
TEST_F(TableEditsTest, EveryEditIsOneStepBackAndForth) {
    voiceFile("l1.trv", 100);
    voiceFile("l2.trv", 5000);
    // textFile returns the path; the list names the two voice files above, one per CRLF line.
    const auto list = textFile("set.txt", "l1.trv\r\nl2.trv\r\n");
    // Used as the selection step by edits that need none.
    const auto none = [] {};
    const struct {
        const char* name;
        std::function<void()> select, edit;
    } edits[] = {
        {"add", none, [&] { addVoices(2); }},
        {"list", none, [&] {
             // The dialog answer is queued first, so the open dialog inside openList returns this
             // list's path.
             dialogs.openAnswers.push_back(std::vector<std::string>{list});
             lists.openList();
         }},
        {"remove the selected", [&] { loader.selectRows({2, 4}, 2); }, [&] { loader.removeSelected(); }},
        {"clear", none, [&] { loader.clearTable(); }},
        {"Ctrl+Up", [&] { loader.selectRow(3); }, [&] { loader.moveByKey(LoaderDocument::Key::Up, true); }},
        {"Ctrl+Down", [&] { loader.selectRow(1); }, [&] { loader.moveByKey(LoaderDocument::Key::Down, true); }},
        {"drag two rows to the end", [&] { loader.selectRows({1, 3}, 3); },
         [&] { loader.MoveVoices(loader.SelectedRows(), loader.table.RowCount()); }},
    };
    // Four voices and an empty undo stack give every case the same starting table, and each case
    // counts only its own step.
    addVoices(4);
    loader.undoStack.clear();
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        e.select();
        const int steps = loader.undoStack.index();
        const Seen before = seen();
        e.edit();
        const Seen after = seen();
        // If an edit changed nothing, the undo and redo comparisons below would prove nothing, so
        // the case stops here.
        ASSERT_NE(after.rows, before.rows);
        EXPECT_EQ(loader.undoStack.index(), steps + 1);
        loader.Undo();
        EXPECT_EQ(seen(), before);
        loader.Redo();
        EXPECT_EQ(seen(), after);
        // A last Undo puts the four-voice table back for the next case, whose select step then
        // sets its own selection.
        loader.Undo();
    }
    // No edit in the list may raise a message box.
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(TableEditsTest, StepsStackUpAndAnEditDropsWhatWasUndone) {
    addVoices(3);
    loader.selectRow(2);
    loader.removeSelected();
    loader.clearTable();
    EXPECT_TRUE(names().empty());
    EXPECT_FALSE(loader.view.canClear);

    // Undo goes back one step at a time: first the clearing, then the removal of b.trv, then the
    // three additions together, after which the table is empty, Row() is 0 and nothing needs
    // space.
    loader.Undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"a.trv", "c.trv"}));
    loader.Undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"a.trv", "b.trv", "c.trv"}));
    // Undoing the removal brings back both the renumbered third row and the removed row as the
    // current row.
    EXPECT_EQ(loader.table.cell(3, ColNumber), "03");
    EXPECT_EQ(loader.Row(), 2);
    loader.Undo();
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(loader.Row(), 0);
    EXPECT_EQ(loader.RequiredBytes, 0u);
    EXPECT_FALSE(loader.view.canSaveImage);
    loader.Undo();  // nothing left: nothing happens
    EXPECT_TRUE(names().empty());

    loader.Redo();
    EXPECT_EQ(names().size(), 3u);
    // addVoices names its files from a.trv again, so after this edit the table ends in a second
    // a.trv, and the Redo below finds nothing to redo.
    addVoices(1);  // a new edit: the undone removal and clearing are gone
    EXPECT_FALSE(loader.undoStack.canRedo());
    loader.Redo();
    EXPECT_EQ(names(), (std::vector<std::string>{"a.trv", "b.trv", "c.trv", "a.trv"}));
}

// What changes nothing is no step: a cancelled dialog, a list of missing
// voices, a move at the edge, a removal with nothing selected.
TEST_F(TableEditsTest, NothingChangedIsNoStep) {
    addVoices(2);
    // count() is the number of steps on the stack; none of the calls below may add one.
    const int steps = loader.undoStack.count();
    // No dialog answer is queued, so the dialog is cancelled.
    loader.addVoicesFromDialog();  // cancelled
    dialogs.openAnswers.push_back(std::vector<std::string>{textFile("empty.txt", "")});
    lists.openList();
    // Answering the "not found" message with Cancel stops the addition of the missing file.
    messages.answers = {platform::IDCANCEL};
    dialogs.openAnswers.push_back(std::vector<std::string>{(dir / "missing.trv").string()});
    loader.addVoicesFromDialog();
    loader.selectRow(1);
    loader.moveByKey(LoaderDocument::Key::Up, true);
    // Moving row 1 to before row 2 leaves the order as it was, so MoveVoices reports false.
    EXPECT_FALSE(loader.MoveVoices({1}, 2));
    // Row 7 does not exist in a two-voice table.
    loader.RemoveVoices({7});
    EXPECT_EQ(loader.undoStack.count(), steps);
    EXPECT_EQ(names().size(), 2u);
}

TEST_F(TableEditsTest, SeveralRowsRemovedAndMoved) {
    addVoices(6);  // a … f
    loader.selectRows({2, 3, 5}, 3);
    EXPECT_EQ(loader.SelectedRows(), (std::vector<int>{2, 3, 5}));
    EXPECT_TRUE(loader.IsSelected(5));

    // MoveVoices puts the given rows, in their order, before the target row. b, c and e go before
    // a, the selection moves with them to rows 1 to 3, and c, which was current at row 3, is now
    // row 2.
    EXPECT_TRUE(loader.MoveVoices({2, 3, 5}, 1));  // to the top, in their order
    EXPECT_EQ(names(), (std::vector<std::string>{"b.trv", "c.trv", "e.trv", "a.trv", "d.trv", "f.trv"}));
    EXPECT_EQ(loader.SelectedRows(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(loader.Row(), 2) << "the current voice stays current";
    EXPECT_EQ(loader.table.cell(1, ColNumber), "01");

    // b, at row 1, goes before d at row 5; after the shift b sits at row 4 and stays current.
    EXPECT_TRUE(loader.MoveVoices({1}, 5));  // b before d
    EXPECT_EQ(names(), (std::vector<std::string>{"c.trv", "e.trv", "a.trv", "b.trv", "d.trv", "f.trv"}));
    EXPECT_EQ(loader.Row(), 4);

    // Removing e (row 2) and f (row 6) makes row 2, the first removed position, current and the
    // only row selected.
    loader.selectRows({2, 6}, 6);
    loader.removeSelected();
    EXPECT_EQ(names(), (std::vector<std::string>{"c.trv", "a.trv", "b.trv", "d.trv"}));
    EXPECT_EQ(loader.Row(), 2) << "the first removed position";
    EXPECT_EQ(loader.SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(loader.table.cell(4, ColNumber), "04");

    // Removing b and d from four rows leaves two, so the current row becomes 2. Undo brings back
    // their selection and the current row 4.
    loader.selectRows({3, 4}, 4);
    loader.removeSelected();
    EXPECT_EQ(loader.Row(), 2) << "the new last row";
    loader.Undo();
    EXPECT_EQ(loader.SelectedRows(), (std::vector<int>{3, 4}));
    EXPECT_EQ(loader.Row(), 4);
}

// Whoever shows the document follows its announcements alone: each command
// announces every part it changed, each part once, and only once the command
// has left the document whole (the selected row is a row of the table).
TEST_F(TableEditsTest, EveryChangeIsAnnouncedOnceWhenItIsWhole) {
    // whole stays true only if, at every announcement, Row() lies inside the table and is either 0
    // or a selected row.
    addVoices(4);
    std::vector<std::string> heard;
    bool whole = true;
    // Each call gives a slot with its own name; the slots see heard and whole by reference, so
    // they must not outlive this test.
    const auto hear = [&](const char* what) {
        return [&, what] {
            heard.push_back(what);
            whole = whole && loader.Row() < loader.table.RowCount() &&
                    (loader.Row() == 0 || loader.IsSelected(loader.Row()));
        };
    };
    QObject::connect(&loader, &LoaderDocument::rowsChanged, hear("rows"));
    QObject::connect(&loader, &LoaderDocument::selectionChanged, hear("selection"));
    QObject::connect(&loader, &LoaderDocument::modelChanged, hear("model"));
    QObject::connect(&loader, &LoaderDocument::viewChanged, hear("view"));
    // One signal carries the modified flag, heard as "modified" or "kept".
    QObject::connect(&loader, &LoaderDocument::modifiedChanged,
                     [&](bool modified) { heard.push_back(modified ? "modified" : "kept"); });
    QObject::connect(&loader, &LoaderDocument::jobChanged,
                     [&](Job job) { heard.push_back(job == Job::None ? "job ended" : "job started"); });
    using Heard = std::vector<std::string>;
    const struct Case {
        const char* change;
        std::function<void()> make;
        Heard expected;
    } cases[] = {
        {"another row", [&] { loader.selectRow(2); }, {"selection"}},
        {"the same row", [&] { loader.selectRow(2); }, {}},
        {"rows together", [&] { loader.selectRows({1, 3}, 3); }, {"selection"}},
        {"kept", [&] { loader.MarkKept(""); }, {"kept"}},
        {"last row removed", [&] { loader.selectRow(4), heard.clear(), loader.removeSelected(); },
         {"modified", "rows", "selection", "view"}},
        {"undone", [&] { loader.Undo(); }, {"kept", "rows", "selection", "view"}},
        {"moved", [&] { loader.MoveRowUp(); }, {"modified", "rows", "selection"}},
        {"added", [&] { loader.addVoiceFiles({voiceFile("e.trv")}); }, {"rows", "selection", "view"}},
        {"cleared", [&] { loader.clearTable(); }, {"rows", "selection", "view"}},
        {"other model", [&] { loader.Model = DeviceModel::TarvelB, loader.modelChosen(); }, {"model", "rows", "view"}},
        {"card figures", [&] { loader.SetCardSectors(1000), loader.ShowVolumes(); }, {"view"}},
        {"job", [&] { LoaderDocument::RunningJob job(loader, Job::Build); }, {"view", "job started", "view", "job ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        heard.clear();
        whole = true;
        c.make();
        // Sorting both lists compares what was announced in any order, while a part announced
        // twice still fails the check.
        auto sorted = [](Heard h) { return std::sort(h.begin(), h.end()), h; };
        EXPECT_EQ(sorted(heard), sorted(c.expected));
        EXPECT_TRUE(whole);
    }
}

// A build reads the rows as they are: no undo reaches them meanwhile.
TEST_F(TableEditsTest, NoUndoWhileABuildRuns) {
    addVoices(2);
    // startJob and endJob bracket the job by hand. Undo is ignored during a Build, and Redo is
    // ignored during a CardWrite.
    loader.startJob(Job::Build);
    loader.Undo();
    EXPECT_EQ(names().size(), 2u);
    loader.endJob();
    // With the job over, one Undo takes back both added voices, because they were added in one
    // step.
    loader.Undo();
    EXPECT_TRUE(names().empty());
    loader.startJob(Job::CardWrite);
    loader.Redo();
    EXPECT_TRUE(names().empty());
    loader.endJob();
}

// Undoing switches listening off, as every edit of the table does.
TEST_F(TableEditsTest, UndoStopsListening) {
    int stops = 0;
    loader.hooks.StopListening = [&] { ++stops; };
    addVoices(2);
    // Adding voices also stops listening, so the count is reset to measure only the undo and the
    // redo.
    stops = 0;
    loader.Undo();
    EXPECT_EQ(stops, 1);
    loader.Redo();
    EXPECT_EQ(stops, 2);
}

}  // namespace
}  // namespace loader::testing
