#pragma once
// The loader's document: the voice table with its card figures, the
// selection, the model chosen, whether the table is kept in a list, which long
// job runs, and what the main window shows of it. Every change is announced
// (signals below), so whoever shows the document follows it without being
// told by each command. The list, image and card commands (ListCommands,
// ImageCommands, CardCommands) work on this document. Everything here runs
// headless.
#include <QObject>
#include <QUndoStack>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "loader/image/card_layout.h"
#include "loader/image/pictures/screen_preview.h"
#include "loader/table/voice_table.h"
#include "platform/jobs/cancel_token.h"
#include "platform/ui/message_box.h"
#include "voice/voice_reader.h"

namespace platform {
class FileDialogs;
class JobRunner;
class TempFolder;
}  // namespace platform

namespace loader {

class BuildProgress;
class TableEdit;

// Result of AddVoiceFile.
constexpr int kAddAdded = 1;
constexpr int kAddSkipped = -1;
constexpr int kAddStop = 0;

// The model chosen with RadioButtonTA / RadioButtonTB is the one the card
// image is laid out for.
using DeviceModel = image::DeviceModel;

// Calls into listening, screen preview and card discovery. Empty hooks do
// nothing; those parts of the loader set them.
struct LoaderHooks {
    std::function<void()> StopListening;
    std::function<int(const std::string& path)> PlayVoice;
    std::function<bool()> Listening;
    // Runs after the screen preview was redrawn (or left alone for the model
    // without a screen): the window shows the new picture.
    std::function<void()> RefreshScreenPreview;
    std::function<int()> CountPhysicalDrives;
    std::function<void(int count)> FillDeviceLists;
    // Shows the rows, their totals and the commands at once, while a long
    // command is still adding them or a message is about to cover them.
    std::function<void()> RepaintTable;
    // "Сохранить список": true once the table is kept in a list. The list
    // commands set it.
    std::function<bool()> SaveList;
};

// What the main window shows besides the table cells.
struct LoaderView {
    bool canListen = false;
    bool canWriteCard = false;
    bool canSaveImage = false;
    bool canSaveList = false;
    bool canRemove = false;
    bool canClear = false;
    bool canWriteImage = false;
    // Commands that only a running card image build holds off: B_add,
    // GetListBtn, DevSelect, the model buttons and the grid's input.
    bool commandsFree = true;
    std::string requiredText = "0";
    std::string capacityText = "0";
    std::string freeText = "0";
    std::string freeCaption = "Свободно";
    bool overCapacity = false;  // L_list2 and L_free in red
    int progress = 0;
    std::string caption;
    bool screenShown = false;
    // The card list: DevSelect shows the cards, RealDevNames their device
    // paths entry for entry; -1 while no card is chosen.
    std::vector<std::string> cardNames;
    std::vector<std::string> cardPaths;
    int cardIndex = -1;
    // The card image "Залить образ" writes without asking, by name and size;
    // empty while there is none.
    std::string readyImageText;
};

// The table as an edit found or left it: its voices and the selection.
struct TableState {
    std::vector<VoiceRow> voices;
    std::vector<int> selected;
    int row = 0;
};

// The long job that holds the document, if any: while one runs, every
// command but Esc (and the busy strip's "Отмена") is held off.
enum class Job { None, Build, CardWrite, Import };

class LoaderDocument : public QObject {
    Q_OBJECT
public:
    LoaderDocument(platform::MessageBox& messages, platform::FileDialogs& dialogs,
           platform::TempFolder& tempFolder);

    VoiceTable table;
    LoaderView view;
    LoaderHooks hooks;

    // Card figures and table totals. Capacities are 64-bit so that cards of
    // 4 GiB and more show their true size.
    uint32_t BlockSize = 512;
    uint32_t CardSectors = 4096000;
    uint32_t ReservedSectors = 10;
    uint64_t CardCapacity = 0;
    uint32_t MaxVoices = 99;
    uint64_t RequiredBytes = 0;
    uint32_t VoiceCount = 0;

    std::string TempDir;
    // A card image opened from outside the window, waiting for "Залить
    // образ"; empty when there is none.
    std::string ReadyImage;
    int DebugMode = 0;
    DeviceModel Model = DeviceModel::TarvelA;

    // The device screen as the screen model would show the table's menu.
    image::ScreenPreview preview;
    // Told about the build's progress; the window sets its own. Without one
    // the loader's own reactions (BuildProgress) are used.
    BuildProgress* buildObserver = nullptr;
    // The runner a card image build runs on; the window sets its own, so that
    // it keeps painting meanwhile. Without one the build runs in place.
    platform::JobRunner* buildRunner = nullptr;

    // The folder the program started in, taken once: relative paths given
    // at start-up (the command line, the settings file) are taken from
    // here. Nothing later depends on the process's current folder.
    std::string startFolder;
    // Read in FormCreate; relative to the start folder.
    std::string settingsPath = "sndload.inf";

    // Start-up of the main window.
    void start();

    // What a change touched; announced once the outermost operation that made
    // it has ended (see Batch), in this order.
    enum Change : unsigned { Rows = 1, Selection = 2, ModelChoice = 4, View = 8 };
    // A command outside the document that changed it (the card list, a
    // ready image, the model) tells it here.
    void changed(unsigned what);
    // Holds announcements back while a command makes several changes; the
    // last one to end announces what changed, once. A message box or a long
    // job in the middle announces what changed so far first (repaintTable,
    // startJob).
    class Batch {
    public:
        explicit Batch(LoaderDocument& document) : document_(document) { ++document_.batchDepth_; }
        ~Batch() {
            if (--document_.batchDepth_ == 0) document_.announce();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        LoaderDocument& document_;
    };
    // Announces what changed so far, inside a batch or not.
    void announce();
    // Sets CardSectors and the capacity that goes with it.
    void SetCardSectors(uint32_t sectors);

    // The selected row; row 0 only while the table is empty.
    int Row() const { return row_; }
    // Selecting another row runs the row-selection reaction, whoever selects.
    // The row is then the only one selected.
    void selectRow(int row);
    void followSelectedRow();
    // The rows selected together (ascending), Row() among them while the
    // table has voices: removing and dragging take all of them.
    const std::vector<int>& SelectedRows() const { return selected_; }
    bool IsSelected(int row) const;
    // Selects several rows; `current` becomes Row(), with its reaction when
    // it is another row.
    void selectRows(std::vector<int> rows, int current);

    // The table's edits as steps the user can undo and do again: adding
    // (the voice dialog, files opened or dropped), loading a list, removing,
    // clearing and moving voices, each one step however many voices it
    // touched. Numbers, totals and commands follow every step.
    QUndoStack undoStack;
    void Undo();
    void Redo();

    // The table is modified by every change since it was last kept in a list
    // or opened from one (adding, removing, moving, clearing, importing,
    // loading a list into it, another model), and clean again when undone
    // back to that point; modifiedChanged announces each turn.
    bool Modified() const;
    // The table was just kept in the list at listPath (empty: a table of no
    // list yet, such as an empty one), with the model now chosen.
    void MarkKept(const std::string& listPath);
    // The list the table was last kept in or opened from; empty for none.
    const std::string& ListPath() const { return listPath_; }
    // Before the table is closed or loaded over: a modified table asks
    // "Сохранить изменения в списке?" with Да (the default), Нет and Отмена.
    // Да saves it as "Сохранить список" does and goes on only if it was
    // saved; Нет goes on; Отмена (and Esc) stays. True to go on.
    bool ConfirmUnsavedChanges();
    // The settings file: the model of each saved list, the card write log;
    // empty for the program's own settings.
    std::string listModelsFile;

    // Checks one voice file and appends it as the last row. A relative path
    // is taken from folder (the folder of the list naming it), or from the
    // start folder when folder is empty; the row keeps the resolved path
    // (for a list's entry, as the file system resolves it: ReadListEntry).
    // A voice the card image builder would refuse is refused here, with the
    // builder's words. Messages name the file as given.
    int AddVoiceFile(const std::string& path, const std::string& folder = {});
    void RefreshTable();
    void UpdateControls();
    void ShowVolumes();
    void SwapRows(int r) {
        table.SwapRows(r);
        changed(Rows);
    }
    bool MoveRowUp();
    bool MoveRowDown();
    // Whether the selected row has a row above (below) it to change places with.
    bool CanMoveRowUp() const { return table.RowCount() >= 3 && row_ >= 2; }
    bool CanMoveRowDown() const { return table.RowCount() >= 3 && row_ >= 1 && row_ <= table.RowCount() - 2; }

    void addVoicesFromDialog();
    // Adds voice files as the user chose them, in order, with the checks and
    // messages of the voice dialog, as one step of the undo stack: the files
    // of the dialog, of a drop, of the command line, or any other set the
    // user picked by hand.
    void addVoiceFiles(const std::vector<std::string>& files);
    // Removes the selected voices (SelectedRows()).
    void removeSelected();
    void clearTable();
    // Removes the voices of the rows given; the row at the first removed
    // position (or the new last row) is selected afterwards.
    void RemoveVoices(std::vector<int> rows);
    // Moves the voices of the rows given, in their order, to stand before
    // the voice now at row `before` (RowCount() for the end); they stay
    // selected. False when the order stays as it was.
    bool MoveVoices(std::vector<int> rows, int before);
    // Ctrl+Up / Ctrl+Down move the selected voice; returns whether it moved.
    enum class Key { Up, Down, Other };
    bool moveByKey(Key key, bool ctrl);

    // A file opened from outside the dialogs (the command line, a drop): the
    // next dialog without a folder of its own starts in its folder.
    void RememberFolderOf(const std::string& path);

    void modelChosen();
    // Redraws the preview from the table; nothing is drawn unless the screen
    // model is chosen.
    void RefreshScreenPreview();

    // The long job running: a card image build, a card written, read or
    // checked, voices imported; Job::None while the document is free.
    Job job() const { return job_; }
    bool jobRunning() const { return job_ != Job::None; }
    // A job begins: the commands are held off and an earlier cancel is
    // forgotten. Only one job runs at a time.
    void startJob(Job job);
    // The job has ended, however it ended: the commands are free again.
    void endJob();
    // A job for the length of a scope, an exception included.
    class RunningJob {
    public:
        RunningJob(LoaderDocument& document, Job job) : document_(document) { document_.startJob(job); }
        ~RunningJob() { document_.endJob(); }
        RunningJob(const RunningJob&) = delete;
        RunningJob& operator=(const RunningJob&) = delete;

    private:
        LoaderDocument& document_;
    };
    // Esc or "Отмена": asks the running job to stop. The job reads the token
    // between its steps, from whatever thread it runs on.
    void cancelJob() { cancel_.cancel(); }
    const platform::CancelToken& cancelToken() const { return cancel_; }
    // The row a card image build is writing (1-based); 0 while none is.
    // The rows before it are written already.
    int buildRow() const { return buildRow_; }
    void setBuildRow(int row);

    // For the commands that work on this state: listening stops before a command touches the rows, the
    // rows show while a long command still adds them, and an edit of the
    // table, from `before` (tableState()) to now, becomes one step of the
    // undo stack.
    void stopListening();
    void repaintTable();
    TableState tableState() const;
    void recordEdit(const char* what, TableState before);

    // Tells the document's followers when Modified() turns.
    void announceModified();

signals:
    // The rows of the table, their numbers and totals.
    void rowsChanged();
    // The selected row or the rows selected together.
    void selectionChanged();
    // The device model chosen.
    void modelChanged();
    // What the window shows besides the cells (view): figures, caption,
    // which commands are free.
    void viewChanged();
    // Whether the table holds changes not yet kept in a list.
    void modifiedChanged(bool modified);
    // A long job started or ended (job() tells which, None at the end).
    void jobChanged(loader::Job job);

private:
    friend class TableEdit;
    void restoreTableState(const TableState& state);
    // Rows outside the table, doubles and order put right.
    std::vector<int> validRows(std::vector<int> rows) const;

    platform::MessageBox& messages_;
    platform::FileDialogs& dialogs_;
    platform::TempFolder& tempFolder_;
    int row_ = 0;
    std::vector<int> selected_;
    DeviceModel keptModel_ = DeviceModel::TarvelA;
    std::string listPath_;
    bool announcedModified_ = false;
    Job job_ = Job::None;
    platform::CancelToken cancel_;
    int buildRow_ = 0;
    int batchDepth_ = 0;
    unsigned pending_ = 0;
};

}  // namespace loader
