#include "loader/window/loader_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTableView>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <array>

#include "loader/listening/listening.h"
#include "loader/table/figures.h"
#include "loader/table/file_version.h"
#include "loader/window/card_window.h"
#include "loader/window/device_list_box.h"
#include "loader/window/import_window.h"
#include "loader/window/voice_cell_delegate.h"
#include "loader/window/voice_table_model.h"
#include "loader/window/window_build_observer.h"
#include "platform/ui/group_frame_style.h"
#include "platform/ui/latin_mnemonics.h"
#include "platform/ui/window_job_runner.h"
#include "platform/ui/window_screen.h"

// The guide lives in the library's own resources; a static library's
// registration is made explicit.
static void registerGuide() { Q_INIT_RESOURCE(loader_help); }

namespace loader {

namespace {

// Pixel sizes of the window and its grid.
constexpr int kDefaultRowHeight = 17;
constexpr int kGridLineWidth = 1;
constexpr int kVisibleRows = 33;
constexpr int kGridWidth = 529;
constexpr int kGridHeight = kVisibleRows * kDefaultRowHeight + (kVisibleRows + 1) * kGridLineWidth;
constexpr int kClientWidth = 775;
constexpr int kClientHeight = 677;
// The debug window uncovers the picture scratch area below the table.
constexpr int kDebugClientHeight = 833;

// Where the window stands on the screen, as it was laid out.
constexpr QPoint kPlace(220, 106);

// Widths of the grid's columns; hidden columns are not drawn.
constexpr int kHidden = -1;
constexpr std::array<int, kColumnCount> kColumnWidths = {
    25, kHidden, 270, 75, 75, kHidden, 85, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden};

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The strip under the table while a long job runs: the frame, the job's
// words, the bar (shorter then, beside them) and "Отмена" at its right end.
constexpr QRect kBusyStrip(2, 649, 529, 28);
constexpr QRect kBusyText(6, 653, 156, 20);
constexpr QRect kBusyBar(166, 658, 96, 12);
constexpr QRect kIdleBar(2, 662, 519, 12);
constexpr QRect kCancelButton(452, 651, 76, 24);

const char* const kEmptyTable = "Перетащите сюда голосовые файлы (.trv) или нажмите «Добавить»";

// The voice table; while it has no rows its view says what to do.
class VoiceGrid : public QTableView {
public:
    using QTableView::QTableView;

protected:
    void paintEvent(QPaintEvent* event) override {
        QTableView::paintEvent(event);
        if (model() && model()->rowCount() > 0) return;
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(viewport()->rect().adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap,
                         QString::fromUtf8(kEmptyTable));
    }
};

// The keys of the icon-only tool buttons.
const QKeySequence kAddKey(Qt::Key_Insert);
const QKeySequence kRemoveKey(Qt::Key_Delete);
const QKeySequence kClearKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete);
const QKeySequence kListenKey(Qt::Key_Space);

QFont arialPixels(int pixels, bool bold = false) {
    QFont font("Arial");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

template <class W>
W* place(W* widget, int left, int top, int width = -1, int height = -1) {
    if (width < 0) {
        widget->adjustSize();
        widget->move(left, top);
    } else {
        widget->setGeometry(left, top, width, height);
    }
    return widget;
}

QLabel* label(QWidget* parent, const char* text, int left, int top, bool bold13 = false) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setTextFormat(Qt::PlainText);
    if (bold13) l->setFont(arialPixels(13, true));
    return place(l, left, top);
}

QPushButton* button(QWidget* parent, const char* text, const char* hint, int left, int top, int width,
                    int height) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setToolTip(QString::fromUtf8(hint));
    return place(b, left, top, width, height);
}

// The key of an icon-only button stands in its hint: "Удалить из таблицы (Del)".
QString hintWithKey(const char* hint, const QKeySequence& key) {
    return QString::fromUtf8(hint) + " (" + key.toString(QKeySequence::NativeText) + ")";
}

QToolButton* toolButton(QToolBar* bar, const char* icon, const char* hint, const QKeySequence& key) {
    auto* b = new QToolButton(bar);
    b->setIcon(QIcon(QString(":/ui/") + icon));
    b->setToolTip(hintWithKey(hint, key));
    b->setFixedSize(35, 26);
    b->setIconSize(QSize(20, 20));
    bar->addWidget(b);
    return b;
}

}  // namespace

TFmain::TFmain(platform::MessageBox& messages, platform::FileDialogs& dialogs, platform::TempFolder& tempFolder,
               QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      messages_(messages),
      core_(messages, dialogs, tempFolder),
      lists_(core_, messages, dialogs),
      images_(core_, messages, dialogs) {
    setObjectName("Fmain");
    setFont(arialPixels(11));
    core_.table.decimalSeparator = QLocale().decimalPoint().at(0).toLatin1();
    if (core_.table.decimalSeparator == 0) core_.table.decimalSeparator = '.';
    buildControls();
    buildObserver_ = std::make_unique<WindowBuildObserver>(*this);
    cards_ = std::make_unique<CardWindow>(*this, messages, dialogs);
    imports_ = std::make_unique<ImportWindow>(*this, messages, dialogs);
    core_.buildObserver = buildObserver_.get();
    // A card image build runs off the window's thread; closing the window is
    // refused while it runs (closeEvent), Esc and "Отмена" stop it.
    buildRunner_ = std::make_unique<platform::WindowJobRunner>(*this);
    buildRunner_->closeStopsJob = false;
    core_.buildRunner = buildRunner_.get();
    // The window follows the document: whatever changes it, the window shows.
    connect(&core_, &LoaderDocument::rowsChanged, this, &TFmain::showRows);
    connect(&core_, &LoaderDocument::selectionChanged, this, [this] {
        if (!takingSelection_) showSelection();
        showCommands();
        sgrid->viewport()->update();
    });
    connect(&core_, &LoaderDocument::modelChanged, this, &TFmain::showView);
    connect(&core_, &LoaderDocument::viewChanged, this, &TFmain::showView);
    connect(&core_, &LoaderDocument::jobChanged, this, &TFmain::showCommands);
    // Whether the table holds changes not kept in a list.
    connect(&core_, &LoaderDocument::modifiedChanged, this, [this](bool modified) { tableModified_ = modified; });
    buildMenu();
    setAccessibleNames();
    // Alt with a mnemonic's letter acts under the Latin layout as well.
    platform::AddLatinMnemonics(*this);
    move(kPlace);
    syncSize();
    // Esc cancels a build wherever the focus is: the window sees keys first.
    qApp->installEventFilter(this);
}

TFmain::~TFmain() {
    qApp->removeEventFilter(this);
    core_.buildObserver = nullptr;
    core_.buildRunner = nullptr;
    // The grid and its model read the loader, which goes before the children
    // do: take them down while it is still there.
    sgrid->selectionModel()->disconnect(this);
    DevSelect->disconnect(this);
    // The grid tells its own filter of its going (focus, hiding): by then it
    // is no grid any more.
    sgrid->removeEventFilter(this);
    delete sgrid;
    delete model_;
}

void TFmain::buildControls() {
    Client = new QWidget(this);
    Client->setObjectName("Client");
    ToolBar1 = new QToolBar(Client);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setGeometry(60, 13, 195, 33);
    B_add = toolButton(ToolBar1, "add.png", "Добавить в таблицу", kAddKey);
    B_add->setText(QString::fromUtf8("Добавить"));
    B_del = toolButton(ToolBar1, "remove.png", "Удалить из таблицы", kRemoveKey);
    ToolBar1->addSeparator();
    B_delall = toolButton(ToolBar1, "clear.png", "Очистить таблицу", kClearKey);
    auto* wideSeparator = new QWidget(ToolBar1);
    wideSeparator->setFixedWidth(30);
    ToolBar1->addWidget(wideSeparator);
    B_play = toolButton(ToolBar1, "play.png", "Прослушивание вкл/выкл", kListenKey);

    GetListBtn = button(Client, "Добавить с&писком", "Добавить файлы из списка", 264, 12, 113, 25);
    SaveListBtn = button(Client, "&Сохранить список", "Сохранить список файлов", 400, 12, 113, 25);

    model_ = new VoiceTableModel(core_.table, this);
    sgrid = new VoiceGrid(Client);
    sgrid->setObjectName("sgrid");
    sgrid->setModel(model_);
    sgrid->setItemDelegate(new VoiceCellDelegate(core_, sgrid));
    sgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several voices are removed or dragged at once.
    sgrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table; the arrows walk it.
    sgrid->setTabKeyNavigation(false);
    // Rows are dragged to a new place, landing between rows.
    sgrid->setDragEnabled(true);
    sgrid->setDragDropMode(QAbstractItemView::DragDrop);
    sgrid->setDefaultDropAction(Qt::MoveAction);
    sgrid->setDragDropOverwriteMode(false);
    sgrid->setDropIndicatorShown(true);
    sgrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    sgrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sgrid->setShowGrid(true);
    sgrid->setFrameShape(QFrame::Box);
    sgrid->setLineWidth(1);
    sgrid->verticalHeader()->hide();
    sgrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgrid->verticalHeader()->setMinimumSectionSize(kDefaultRowHeight);
    sgrid->verticalHeader()->setDefaultSectionSize(kDefaultRowHeight + kGridLineWidth);
    sgrid->horizontalHeader()->setFont(QFont("Arial", 9));
    sgrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sgrid->horizontalHeader()->setSectionsClickable(false);
    sgrid->horizontalHeader()->setHighlightSections(false);
    sgrid->horizontalHeader()->setFixedHeight(kDefaultRowHeight + kGridLineWidth);
    sgrid->horizontalHeader()->setMinimumSectionSize(0);
    // The columns fill the view and stay as they are: the name column takes
    // what the others and the scroll bar leave, so nothing scrolls sideways.
    sgrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgrid->horizontalHeader()->setSectionResizeMode(ColFileName, QHeaderView::Stretch);
    sgrid->horizontalHeader()->setStretchLastSection(false);
    sgrid->move(4, 53);
    sgrid->installEventFilter(this);
    connect(sgrid->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFmain::takeSelection);
    connect(sgrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFmain::takeSelection);
    // A click on another row selected it, and the selection reacted; a click
    // on the row already selected plays it afresh.
    connect(sgrid, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.row() + 1 == rowAtPress_) sgridClick();
    });
    model_->MoveRows = [this](std::vector<int> rows, int before) {
        core_.MoveVoices(std::move(rows), before);
    };

    progressb1 = new QProgressBar(Client);
    progressb1->setRange(0, 100);
    progressb1->setTextVisible(false);
    progressb1->setGeometry(kIdleBar);
    progressb1->setAccessibleName(QString::fromUtf8("Ход работы"));

    Image2 = new QLabel(Client);
    Image2->setTextFormat(Qt::PlainText);
    Image2->setGeometry(640, 8, 129, 161);
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setPixmap(platform::PixelPicture(QImage(":/ui/device.png"), Image2->size(), devicePixelRatioF()));

    oledscreen = new QLabel(Client);
    oledscreen->setTextFormat(Qt::PlainText);
    oledscreen->setObjectName("oledscreen");
    oledscreen->setGeometry(552, 16, 80, 144);
    oledscreen->hide();

    Label2 = label(Client, "Выбор &устройства", 568, 184);
    DevSelect = new DeviceListBox(Client);
    Label2->setBuddy(DevSelect);
    DevSelect->setObjectName("DevSelect");
    DevSelect->setMaxVisibleItems(20);
    DevSelect->setToolTip(QString::fromUtf8("Выбор устройства (карты памяти) для заливки"));
    DevSelect->setGeometry(560, 203, 177, 22);
    connect(DevSelect, &QComboBox::currentIndexChanged, this, [this](int index) {
        core_.view.cardIndex = index;
        core_.UpdateControls();
    });

    RadioGroup1 = new QGroupBox(QString::fromUtf8(" Модель "), Client);
    RadioGroup1->setGeometry(560, 264, 129, 65);
    RadioGroup1->setStyleSheet(platform::kGroupFrameStyle);
    RadioButtonTA = new QRadioButton(QString::fromUtf8("Тарвел-&А"), Client);
    RadioButtonTB = new QRadioButton(QString::fromUtf8("Тарвел-&Б"), Client);
    place(RadioButtonTA, 568, 280);
    place(RadioButtonTB, 568, 304);
    RadioButtonTA->setChecked(true);
    connect(RadioButtonTA, &QRadioButton::clicked, this, &TFmain::RadioGroup1Click);
    connect(RadioButtonTB, &QRadioButton::clicked, this, &TFmain::RadioGroup1Click);

    Label1 = label(Client, "Общий объем", 581, 333, true);
    L_list2 = label(Client, "0", 579, 349, true);
    Label3 = label(Client, "Макс. объем", 581, 374, true);
    L_max2 = label(Client, "0", 579, 390, true);
    freelabel = label(Client, "Свободно", 581, 414, true);
    L_free = label(Client, "0", 579, 430, true);
    // Room for "2097146880 (2,0 Гбайт)" up to the window's edge.
    for (QLabel* figure : {L_list2, L_max2, L_free}) figure->setMinimumWidth(192);

    B_rec = button(Client, "&Записать", "Заливка по таблице", 569, 449, 96, 32);
    B_rec->setIcon(QIcon(":/ui/ok.png"));
    LoadBinBtn = button(Client, "За&лить образ", "Залить готовый BIX файл", 568, 504, 97, 33);
    SaveBinBtn = button(Client, "Сохранить &образ", "Создать BIX-файл образа по таблице", 568, 544, 97, 33);
    // Below the image commands: the image that "Залить образ" will write.
    L_image = new QLabel(Client);
    L_image->setObjectName("L_image");
    L_image->setTextFormat(Qt::PlainText);
    L_image->setGeometry(552, 584, 217, 16);
    L_image->hide();
    // In the strip between the list buttons and the table, over the seconds
    // it adds up; the table keeps its place.
    L_total = new QLabel(Client);
    L_total->setObjectName("L_total");
    L_total->setTextFormat(Qt::PlainText);
    L_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    L_total->setGeometry(264, 38, 269, 15);
    L_total->hide();

    StaticT1 = new QFrame(Client);
    StaticT1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    StaticT1->setAutoFillBackground(true);
    StaticT1->setGeometry(kBusyStrip);
    StaticT1->hide();
    StaticT2 = new QLabel(QString::fromUtf8("Передача данных "), Client);
    StaticT2->setTextFormat(Qt::PlainText);
    // The classic system font is not on Linux; its fallback would be wider
    // than the panel. One installed sans family stands in for it everywhere.
    QFont busy("Liberation Sans");
    busy.setPixelSize(13);
    busy.setBold(true);
    StaticT2->setFont(busy);
    StaticT2->setGeometry(kBusyText);
    StaticT2->hide();
    B_cancel = button(Client, "Отмена", "Прервать (Esc)", kCancelButton.left(), kCancelButton.top(),
                      kCancelButton.width(), kCancelButton.height());
    B_cancel->setObjectName("B_cancel");
    B_cancel->setAccessibleName(B_cancel->text());
    B_cancel->setAutoDefault(false);
    B_cancel->hide();
    connect(B_cancel, &QPushButton::clicked, this, &TFmain::CancelClick);

    RealDevNames = new QComboBox(Client);
    RealDevNames->setGeometry(559, 235, 178, 22);
    RealDevNames->hide();

    Image1 = new QLabel(Client);
    Image1->setTextFormat(Qt::PlainText);
    Image1->setGeometry(8, 688, 64, 32);

    connect(B_add, &QToolButton::clicked, this, &TFmain::B_addClick);
    connect(B_del, &QToolButton::clicked, this, &TFmain::B_delClick);
    connect(B_delall, &QToolButton::clicked, this, &TFmain::B_delallClick);
    connect(B_play, &QToolButton::clicked, this, &TFmain::B_playClick);
    connect(GetListBtn, &QPushButton::clicked, this, &TFmain::GetListBtnClick);
    connect(SaveListBtn, &QPushButton::clicked, this, &TFmain::SaveListBtnClick);
    connect(B_rec, &QPushButton::clicked, this, &TFmain::B_recClick);
    connect(LoadBinBtn, &QPushButton::clicked, this, &TFmain::B_binClick);
    connect(SaveBinBtn, &QPushButton::clicked, this, &TFmain::SaveBinBtnClick);

    // Left to right, top to bottom, as the controls stand; the model buttons
    // are one stop whose arrows switch the model.
    const QList<QWidget*> order = {B_add,   B_del,    B_delall,      B_play, GetListBtn, SaveListBtn,
                                   sgrid,   DevSelect, RadioButtonTA, RadioButtonTB, B_rec, LoadBinBtn,
                                   SaveBinBtn};
    for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

void TFmain::buildMenu() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName("MainMenu");
    MainMenu->setNativeMenuBar(false);
    const auto item = [this](QMenu* menu, const char* text, auto command, const QKeySequence& key = {}) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        action->setShortcut(key);
        // The window holds the keys as well: they act wherever its focus is.
        addAction(action);
        connect(action, &QAction::triggered, this, command);
        return action;
    };
    auto& a = actions;
    QMenu* file = MainMenu->addMenu(QString::fromUtf8("&Файл"));
    a.addVoices = item(file, "&Добавить голоса…", &TFmain::B_addClick, kAddKey);
    a.openList = item(file, "&Открыть список…", &TFmain::GetListBtnClick);
    a.saveList = item(file, "&Сохранить список", &TFmain::SaveListBtnClick);
    a.saveImage = item(file, "Сохранить о&браз…", &TFmain::SaveBinBtnClick);
    a.addFromImage = item(file, "Добавить голоса из обра&за…", [this] { imports_->AddVoicesFromImageClick(); });
    file->addSeparator();
    a.quit = item(file, "&Выход", &QWidget::close);
    QMenu* edit = MainMenu->addMenu(QString::fromUtf8("П&равка"));
    a.undo = item(edit, "&Отменить", &TFmain::UndoClick, QKeySequence(Qt::CTRL | Qt::Key_Z));
    a.redo = item(edit, "&Повторить", &TFmain::RedoClick, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // Ctrl+Y as well, the other habit; the menu shows the first key.
    a.redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    edit->addSeparator();
    a.moveUp = item(edit, "&Вверх", &TFmain::MoveUpClick, QKeySequence(Qt::CTRL | Qt::Key_Up));
    a.moveDown = item(edit, "Вн&из", &TFmain::MoveDownClick, QKeySequence(Qt::CTRL | Qt::Key_Down));
    edit->addSeparator();
    a.remove = item(edit, "&Удалить", &TFmain::B_delClick, kRemoveKey);
    a.clear = item(edit, "О&чистить таблицу", &TFmain::B_delallClick, kClearKey);
    QMenu* card = MainMenu->addMenu(QString::fromUtf8("&Карта"));
    a.writeCard = item(card, "&Записать", &TFmain::B_recClick);
    a.writeImage = item(card, "За&лить образ…", &TFmain::B_binClick);
    a.readCard = item(card, "&Прочитать карту в файл…", [this] { cards_->ReadCardClick(); });
    a.addFromCard = item(card, "&Добавить голоса с карты", [this] { imports_->AddVoicesFromCardClick(); });
    card->addSeparator();
    a.refreshCards = item(card, "&Обновить список карт", [this] { cards_->RefreshCardsClick(); });
    a.writeLog = item(card, "Вести &журнал записи…", [this] { cards_->WriteLogClick(); });
    a.writeLog->setCheckable(true);
    QMenu* help = MainMenu->addMenu(QString::fromUtf8("Спра&вка"));
    a.help = item(help, "&Справка", &TFmain::HelpClick, QKeySequence(Qt::Key_F1));
    a.about = item(help, "&О программе", &TFmain::AboutClick);
    for (QMenu* menu : {file, edit, card, help}) {
        menu->menuAction()->setObjectName(menu->title().remove(u'&'));
        // What a menu offers follows the state when it opens.
        connect(menu, &QMenu::aboutToShow, this, &TFmain::showCommands);
    }
    for (QAction* action : MainMenu->findChildren<QAction*>())
        if (!action->text().isEmpty()) action->setObjectName(action->text().remove(u'&'));
    showCommands();
}

void TFmain::setAccessibleNames() {
    // A screen reader names each control as a sighted user reads it: the
    // icon buttons by their hint's words (without the key, which it reads
    // from the shortcut), the list by its label, the pictures by what they show.
    for (QToolButton* icon : {B_add, B_del, B_delall, B_play})
        icon->setAccessibleName(icon->toolTip().section(QStringLiteral(" ("), 0, 0));
    ToolBar1->setAccessibleName(QString::fromUtf8("Таблица"));
    if (auto* more = ToolBar1->findChild<QToolButton*>("qt_toolbar_ext_button"))
        more->setAccessibleName(QString::fromUtf8("Другие команды"));
    sgrid->setAccessibleName(QString::fromUtf8("Таблица голосов"));
    DevSelect->setAccessibleName(Label2->text().remove(u'&'));
    RealDevNames->setAccessibleName(QString::fromUtf8("Номера устройств"));
    RadioGroup1->setAccessibleName(RadioGroup1->title().trimmed());
    Image2->setAccessibleName(QString::fromUtf8("Звукоимитатор"));
    oledscreen->setAccessibleName(QString::fromUtf8("Экран устройства"));
    Image1->setAccessibleName(QString::fromUtf8("Черновик картинки экрана"));
    StaticT1->setAccessibleName(QString::fromUtf8("Ход работы"));
    MainMenu->setAccessibleName(QString::fromUtf8("Меню"));
}

int TFmain::clientHeight() const { return core_.DebugMode != 0 ? kDebugClientHeight : kClientHeight; }

void TFmain::syncSize() {
    // The controls stand where they always did, below the menu bar.
    const int bar = MainMenu->sizeHint().height();
    MainMenu->setGeometry(0, 0, kClientWidth, bar);
    Client->setGeometry(0, bar, kClientWidth, clientHeight());
    setFixedSize(kClientWidth, bar + clientHeight());
}

void TFmain::MoveUpClick() {
    core_.moveByKey(LoaderDocument::Key::Up, true);
}

void TFmain::MoveDownClick() {
    core_.moveByKey(LoaderDocument::Key::Down, true);
}

void TFmain::HelpClick() {
    if (!help_) {
        registerGuide();
        help_ = new QTextBrowser(this);
        help_->setWindowFlags(Qt::Window);
        help_->setObjectName("HelpWindow");
        help_->setWindowTitle(QString::fromUtf8("Справка"));
        help_->setAccessibleName(QString::fromUtf8("Справка"));
        help_->setOpenExternalLinks(false);
        help_->setSource(QUrl("qrc:/help/guide.html"));
        help_->resize(560, 600);
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void TFmain::AboutClick() {
    const std::string text = std::string(kApplicationTitle) + " (" + kLoaderName + ")\n" +
                             "Версия " + FileVersionText() + "\n" +
                             "Лицензия: все права защищены, лицензия не опубликована.\n" +
                             "Руководство: меню «Справка» → «Справка» (F1), оно встроено в программу.";
    messages_.show(text, "О программе", platform::Buttons::Ok, platform::Icon::Information);
}

void TFmain::CancelClick() { FormKeyPress(27); }

void TFmain::showBusyStrip(bool visible, const QString& text) {
    if (visible) {
        StaticT2->setText(text);
        progressb1->setGeometry(kBusyBar);
        StaticT1->lower();
    } else {
        progressb1->setGeometry(kIdleBar);
    }
    for (QWidget* part : std::initializer_list<QWidget*>{StaticT1, StaticT2, B_cancel}) part->setVisible(visible);
}

void TFmain::setSoundOutput(platform::SoundOutput& sound) {
    listening_.reset();
    listening_ = std::make_unique<Listening>(core_, sound, messages_);
    listening_->onChange = [this] { showPlayImage(); };
}

void TFmain::B_playClick() {
    if (!listening_ || core_.jobRunning()) return;
    listening_->B_playClick();
}

void TFmain::showPlayImage() {
    const bool on = listening_ && listening_->B_playImageIndex() == kStopImage;
    B_play->setIcon(QIcon(on ? ":/ui/stop.png" : ":/ui/play.png"));
}

void TFmain::UndoClick() {
    core_.Undo();
}

void TFmain::RedoClick() {
    core_.Redo();
}

void TFmain::FormCreate() {
    if (!core_.hooks.RepaintTable) {
        // The document has announced its rows by now; they show before a
        // message covers them.
        core_.hooks.RepaintTable = [this] { sgrid->repaint(); };
    }
    if (!core_.hooks.RefreshScreenPreview) core_.hooks.RefreshScreenPreview = [this] { showScreenPreview(); };
    core_.start();
    cards_->showWriteLogSetting();
    showScreenPreview();
    showRows();
    showView();
    placeOnScreen();
}

void TFmain::placeOnScreen() { platform::PlaceWindow(*this, kPlace); }

void TFmain::showView() {
    const auto& c = core_.view;
    setWindowTitle(qs(c.caption));
    syncSize();
    Image1->setVisible(core_.DebugMode != 0);

    showCommands();
    // A list opened or voices imported may have chosen the other model.
    const bool screen = core_.Model == DeviceModel::TarvelB;
    if (RadioButtonTB->isChecked() != screen) {
        RadioButtonTB->setChecked(screen);
        RadioButtonTA->setChecked(!screen);
    }

    showFigures();
    freelabel->setText(qs(c.freeCaption));
    for (QLabel* figure : {L_list2, L_free}) {
        QPalette palette = figure->palette();
        palette.setColor(QPalette::WindowText, c.overCapacity ? Qt::red : Qt::black);
        figure->setPalette(palette);
    }
    oledscreen->setVisible(c.screenShown);
    // A long name loses its middle; the hint holds the whole path.
    L_image->setText(QFontMetrics(L_image->font()).elidedText(qs(c.readyImageText), Qt::ElideMiddle, L_image->width()));
    L_image->setToolTip(qs(core_.ReadyImage));
    L_image->setVisible(!c.readyImageText.empty());
}

void TFmain::showRows() {
    for (int col = 0; col < kColumnCount; ++col) {
        sgrid->setColumnHidden(col, kColumnWidths[col] == kHidden);
        if (kColumnWidths[col] != kHidden) sgrid->setColumnWidth(col, kColumnWidths[col] + kGridLineWidth);
    }
    sgrid->resize(kGridWidth, kGridHeight);
    model_->reload();
    showSelection();
    // The total playing time follows the rows.
    showFigures();
}

void TFmain::showFigures() {
    const auto& c = core_.view;
    const auto withSize = [](const std::string& bytes) { return qs(BytesWithSizeText(std::stoull(bytes))); };
    L_list2->setText(withSize(c.requiredText));
    L_max2->setText(withSize(c.capacityText));
    L_free->setText(withSize(c.freeText));
    L_total->setText(qs(TotalPlayingText(core_.table.voices())));
    L_total->setVisible(core_.table.RowCount() > 1);
}

void TFmain::showCommands() {
    const auto& c = core_.view;
    B_play->setEnabled(c.canListen);
    B_rec->setEnabled(c.canWriteCard);
    SaveBinBtn->setEnabled(c.canSaveImage);
    SaveListBtn->setEnabled(c.canSaveList);
    B_del->setEnabled(c.canRemove);
    B_delall->setEnabled(c.canClear);
    LoadBinBtn->setEnabled(c.canWriteImage);
    for (QWidget* command : std::initializer_list<QWidget*>{B_add, GetListBtn, DevSelect, RadioButtonTA,
                                                             RadioButtonTB})
        command->setEnabled(c.commandsFree);
    progressb1->setValue(c.progress);

    // The menus offer what the buttons do, when the buttons would.
    auto& a = actions;
    if (!a.addVoices) return;
    const std::initializer_list<std::pair<QAction*, bool>> states = {
        {a.addVoices, c.commandsFree},
        {a.openList, c.commandsFree},
        {a.saveList, c.canSaveList},
        {a.saveImage, c.canSaveImage},
        {a.addFromImage, imports_->canImportFromImage()},
        {a.quit, !core_.jobRunning()},
        {a.undo, c.commandsFree && core_.undoStack.canUndo()},
        {a.redo, c.commandsFree && core_.undoStack.canRedo()},
        {a.moveUp, c.commandsFree && core_.CanMoveRowUp()},
        {a.moveDown, c.commandsFree && core_.CanMoveRowDown()},
        {a.remove, c.canRemove},
        {a.clear, c.canClear},
        {a.writeCard, c.canWriteCard},
        {a.writeImage, c.canWriteImage},
        {a.readCard, imports_->canImportFromCard()},
        {a.addFromCard, imports_->canImportFromCard()},
        {a.refreshCards, c.commandsFree},
        {a.writeLog, c.commandsFree},
    };
    for (const auto& [action, enabled] : states) action->setEnabled(enabled);
}

void TFmain::showScreenPreview() {
    const QImage& screen = core_.preview.oledscreen();
    oledscreen->setPixmap(platform::PixelPicture(screen, screen.size(), devicePixelRatioF()));
    if (oledscreen->isVisible()) oledscreen->repaint();
}

void TFmain::showDebugView() {
    const QImage& canvas = core_.preview.Image1().picture;
    if (canvas.isNull()) return;
    Image1->resize(canvas.size());
    Image1->setPixmap(platform::PixelPicture(canvas, canvas.size(), devicePixelRatioF()));
}

void TFmain::showSelection() {
    showingSelection_ = true;
    const int row = core_.Row();
    auto* selection = sgrid->selectionModel();
    if (row >= 1) {
        const QModelIndex index = model_->index(row - 1, ColNumber);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        for (int other : core_.SelectedRows())
            if (other != row)
                selection->select(model_->index(other - 1, ColNumber),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        sgrid->scrollTo(index);
    } else {
        selection->clear();
    }
    sgrid->viewport()->update();
    showingSelection_ = false;
}

void TFmain::takeSelection() {
    if (showingSelection_) return;
    const QModelIndex current = sgrid->selectionModel()->currentIndex();
    if (!current.isValid()) return;
    std::vector<int> rows;
    for (const QItemSelectionRange& range : sgrid->selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r + 1);
    // Only what a selection changes follows: the grid's selection stays as
    // the user made it, so a drag or a Shift-extended selection goes on
    // undisturbed.
    takingSelection_ = true;
    core_.selectRows(std::move(rows), current.row() + 1);
    takingSelection_ = false;
}

void TFmain::B_addClick() {
    core_.addVoicesFromDialog();
}

void TFmain::B_delClick() {
    core_.removeSelected();
}

void TFmain::B_delallClick() {
    core_.clearTable();
}

void TFmain::GetListBtnClick() {
    lists_.openList();
}

void TFmain::SaveListBtnClick() {
    lists_.saveList();
}

void TFmain::RadioGroup1Click() {
    if (core_.jobRunning()) return;
    core_.Model = RadioButtonTB->isChecked() ? DeviceModel::TarvelB : DeviceModel::TarvelA;
    core_.modelChosen();
}

void TFmain::B_recClick() { cards_->B_recClick(); }

void TFmain::B_binClick() { cards_->B_binClick(); }

void TFmain::SaveBinBtnClick() {
    images_.saveImage();
}

void TFmain::sgridClick() {
    core_.followSelectedRow();
}

bool TFmain::sgridKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // Ctrl+Tab leaves the table as well, the way it leaves any control that
    // could use Tab itself.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (modifiers & Qt::ControlModifier)) {
        focusNextPrevChild(key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
        return true;
    }
    if (key == Qt::Key_Space && !(modifiers & ~Qt::KeypadModifier)) {
        if (B_play->isEnabled()) B_playClick();
        return true;
    }
    const LoaderDocument::Key k = key == Qt::Key_Up ? LoaderDocument::Key::Up
                          : key == Qt::Key_Down ? LoaderDocument::Key::Down
                                                : LoaderDocument::Key::Other;
    if (k == LoaderDocument::Key::Other || !(modifiers & Qt::ControlModifier)) return false;
    core_.moveByKey(k, true);
    return true;
}

void TFmain::FormKeyPress(int key) {
    if (key == 27) core_.cancelJob();
}

bool TFmain::eventFilter(QObject* watched, QEvent* event) {
    // While a build lets messages through, Esc is the only input that acts.
    if (core_.jobRunning() && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        // "Отмена" alone takes the mouse and its keys.
        const bool cancelButton = watched == B_cancel;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                FormKeyPress(27);
                return true;
            }
            return !cancelButton;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return !cancelButton;
        default:
            break;
        }
    }
    if (watched == sgrid && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        sgrid->viewport()->update();  // the current row's focus frame
    if (watched == sgrid->viewport() && event->type() == QEvent::MouseButtonPress) rowAtPress_ = core_.Row();
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == sgrid && sgridKeyDown(key->key(), key->modifiers())) return true;
        if (key->key() == Qt::Key_Escape && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == this)
            FormKeyPress(27);
    }
    return QWidget::eventFilter(watched, event);
}

void TFmain::closeEvent(QCloseEvent* event) {
    // The build owns its image file until it returns; Esc is the way out.
    if (core_.jobRunning()) {
        event->ignore();
        return;
    }
    // Edits not kept in a list are offered for saving; Отмена keeps the window.
    if (!core_.ConfirmUnsavedChanges()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace loader
