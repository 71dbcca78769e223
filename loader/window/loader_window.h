#pragma once
// The loader's main window. It lays out the controls and maps them to the
// loader's state (loader::LoaderDocument) and the commands on it (ListCommands,
// ImageCommands, and CardCommands through CardWindow); it holds no logic of
// its own.
#include <QWidget>
#include <memory>

#include "loader/table/image_commands.h"
#include "loader/table/list_commands.h"
#include "loader/table/loader_document.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class QTextBrowser;
class QToolBar;
class QToolButton;

namespace platform {
class SoundOutput;
class WindowJobRunner;
}

namespace loader {

class Listening;
class CardWindow;
class ImportWindow;
class VoiceTableModel;
class WindowBuildObserver;

class TFmain : public QWidget {
    Q_OBJECT
public:
    TFmain(platform::MessageBox& messages, platform::FileDialogs& dialogs, platform::TempFolder& tempFolder,
           QWidget* parent = nullptr);
    ~TFmain() override;

    LoaderDocument& core() { return core_; }
    ListCommands& lists() { return lists_; }
    ImageCommands& images() { return images_; }
    CardWindow& cards() { return *cards_; }
    ImportWindow& imports() { return *imports_; }

    // Listening through this sound output; without one B_play does nothing.
    void setSoundOutput(platform::SoundOutput& sound);
    Listening* listening() { return listening_.get(); }

    // Start-up: runs once, after the hooks of the other parts are set.
    void FormCreate();
    // What the window shows of the document, each called when the document
    // announces that part changed: the caption, figures, model and commands;
    // the rows; only the enabled state of the commands.
    void showView();
    void showRows();
    void showCommands();
    // Puts the selected row of the loader into the grid.
    void showSelection();
    // oledscreen shows the loader's screen preview.
    void showScreenPreview();
    // Image1 shows the last glyph or picture canvas a build made.
    void showDebugView();
    // The window at its own place where that fits the screen.
    void placeOnScreen();
    // The table holds changes not kept in a list (the loader's document
    // tells): closing the window asks whether to save them first.
    bool tableModified() const { return tableModified_; }

    // The menu bar above the controls, and the area that holds them below it.
    QMenuBar* MainMenu;
    QWidget* Client;
    // Every command of the window, as the menus hold them.
    struct Actions {
        QAction* addVoices;
        QAction* openList;
        QAction* saveList;
        QAction* saveImage;
        QAction* addFromImage;
        QAction* quit;
        QAction* undo;
        QAction* redo;
        QAction* moveUp;
        QAction* moveDown;
        QAction* remove;
        QAction* clear;
        QAction* writeCard;
        QAction* writeImage;
        QAction* readCard;
        QAction* addFromCard;
        QAction* refreshCards;
        QAction* writeLog;
        QAction* help;
        QAction* about;
    } actions{};
    // The guide, shown by "Справка" (made when first asked for).
    QTextBrowser* helpWindow() const { return help_; }

    // The strip under the table while a long job runs: what it does, its
    // figures, the bar and "Отмена", which stops the job as Esc does.
    void showBusyStrip(bool visible, const QString& text = {});
    QPushButton* B_cancel;

    // Controls, named as the rest of the loader knows them.
    QToolBar* ToolBar1;
    QToolButton* B_add;
    QToolButton* B_del;
    QToolButton* B_delall;
    QToolButton* B_play;
    QPushButton* GetListBtn;
    QPushButton* SaveListBtn;
    QTableView* sgrid;
    QProgressBar* progressb1;
    QLabel* Image2;
    QLabel* oledscreen;  // the device screen preview, 80 × 144
    QLabel* Label2;
    QComboBox* DevSelect;
    QGroupBox* RadioGroup1;
    QRadioButton* RadioButtonTA;
    QRadioButton* RadioButtonTB;
    QLabel* Label1;
    QLabel* L_list2;
    QLabel* Label3;
    QLabel* L_max2;
    QLabel* freelabel;
    QLabel* L_free;
    QPushButton* B_rec;
    QPushButton* LoadBinBtn;
    QPushButton* SaveBinBtn;
    QFrame* StaticT1;
    QLabel* StaticT2;
    QComboBox* RealDevNames;
    QLabel* Image1;  // scratch picture of the screen graphics, debug window only
    // The card image "Залить образ" writes without asking: its name and size.
    QLabel* L_image;
    // Above the table's right end: how long its voices play, "Всего: 12 мин 30 с".
    QLabel* L_total;

public slots:
    void B_addClick();
    void B_delClick();
    void B_delallClick();
    void GetListBtnClick();
    void SaveListBtnClick();
    void RadioGroup1Click();
    void sgridClick();
    void B_recClick();
    void B_binClick();
    void SaveBinBtnClick();
    // Listening on and off.
    void B_playClick();
    // Ctrl+Z and Ctrl+Shift+Z: the table's edits undone and done again.
    void UndoClick();
    void RedoClick();
    // Ctrl+Up and Ctrl+Down: the selected voice one place up or down.
    void MoveUpClick();
    void MoveDownClick();
    void HelpClick();
    void AboutClick();
    // "Отмена" under the table.
    void CancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    // Names a screen reader gives the controls whose text does not say it.
    void setAccessibleNames();
    int clientHeight() const;
    void syncSize();
    bool sgridKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The grid's selection, as the user changed it, becomes the loader's.
    void takeSelection();
    void FormKeyPress(int key);
    // B_play shows the play triangle or, while listening, the stop square.
    void showPlayImage();
    // The capacity figures with their sizes, and the table's playing time.
    void showFigures();

    platform::MessageBox& messages_;
    LoaderDocument core_;
    ListCommands lists_;
    ImageCommands images_;
    VoiceTableModel* model_;
    std::unique_ptr<WindowBuildObserver> buildObserver_;
    std::unique_ptr<platform::WindowJobRunner> buildRunner_;
    std::unique_ptr<CardWindow> cards_;
    std::unique_ptr<ImportWindow> imports_;
    QTextBrowser* help_ = nullptr;
    bool showingSelection_ = false;
    // The user is changing the grid's selection; the document follows it.
    bool takingSelection_ = false;
    bool tableModified_ = false;
    // The selected row when the mouse went down on the grid.
    int rowAtPress_ = 0;
    // Goes first: it stops the sound and lets go of the loader's hooks.
    std::unique_ptr<Listening> listening_;
};

}  // namespace loader
