#include "converter/window/converter_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSpinBox>
#include <QValidator>
#include <algorithm>

#include "converter/core/batch.h"
#include "converter/core/loudness.h"
#include "platform/files/text.h"
#include "platform/ui/group_frame_style.h"
#include "platform/ui/latin_mnemonics.h"
#include "platform/ui/window_screen.h"

namespace {

// The window was laid out for the classic system font at 11 pixels, which
// Linux does not have; Liberation Sans stands in for it in both programs.
QFont windowFont() {
    QFont font("Liberation Sans");
    font.setPixelSize(11);
    return font;
}

template <class Control>
Control* place(QWidget* parent, const char* name, int left, int top, int width, int height,
               const char* caption = "") {
    auto* control = new Control(QString::fromUtf8(caption), parent);
    control->setObjectName(name);
    // Set on each control: the frame style would otherwise hand the group
    // boxes' children the application's font.
    control->setFont(windowFont());
    control->setGeometry(left, top, width, height);
    return control;
}

// The status line and the bar, painted on the window's thread as the batch
// reaches each file: before the file's question, if it has one.
class StatusProgress : public converter::BatchProgress {
public:
    StatusProgress(platform::JobRunner& runner, QLabel* label, QProgressBar* bar)
        : runner_(runner), label_(label), bar_(bar) {}
    void reportingFile(int number, int count, const std::string& fileName) override {
        const QString text = QString::fromStdString(converter::BatchStatusLine(number, count, fileName));
        runner_.post([label = label_, text] {
            label->setText(text);
            label->repaint();
        });
    }
    void filesDone(int done, int /*count*/) override {
        runner_.post([bar = bar_, done] {
            bar->setValue(done);
            bar->repaint();
        });
    }

private:
    platform::JobRunner& runner_;
    QLabel* label_;
    QProgressBar* bar_;
};

// The gate settings take whole numbers only, any a 32-bit integer holds
// (the hint's 0-32767 is advice): letters cannot be typed, so no conversion
// error in English ever comes from these fields. An empty field or a lone
// sign stays possible while typing; the batch asks for a number then.
class WholeNumberValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]*$"));
        if (!form.match(input).hasMatch()) return Invalid;
        const bool signed_ = input.startsWith('+') || input.startsWith('-');
        if (input.size() == (signed_ ? 1 : 0)) return Intermediate;
        bool fits = false;
        input.toInt(&fits);
        return fits ? Acceptable : Invalid;
    }
};

// Where the window stands on the screen, as it was laid out.
constexpr QPoint kPlace(192, 107);

constexpr const char* kWavFilter = "wav|*.wav";
constexpr const char* kAnyRecordingFilter =
    "Звуковые файлы|*.wav;*.mp3;*.flac;*.ogg;*.oga;*.opus;*.aif;*.aiff;*.aifc"
    "|Все файлы|*.*";

}  // namespace

TForm1::TForm1(platform::MessageBox& box, platform::FileDialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      box_(box),
      errors_(box, QCoreApplication::applicationName().toStdString()),
      runner_(*this),
      batchBox_(box, runner_),
      problemBox_(batchBox_),
      converter_(problemBox_) {
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8("Конвертор Wav->Trv"));
    setFont(windowFont());
    setFixedSize(361, 225);
    platform::PlaceWindow(*this, kPlace);
    setStyleSheet(platform::kGroupFrameStyle);

    // Created first so the radio buttons, which belong to the window, lie on
    // top of its frame.
    RadioGroup1 = place<QGroupBox>(this, "RadioGroup1", 16, 40, 105, 89, " Режим ");
    RadioButton1 = place<QRadioButton>(this, "RadioButton1", 24, 56, 89, 17, "&АДИКМ-4бит");
    RadioButton2 = place<QRadioButton>(this, "RadioButton2", 24, 80, 89, 17, "ИКМ-&8бит");
    RadioButton3 = place<QRadioButton>(this, "RadioButton3", 24, 104, 81, 17, "ИКМ-1&6бит");
    RadioButton3->setChecked(true);

    Button1 = place<QPushButton>(this, "Button1", 16, 8, 89, 25, "&Файлы Wav");
    Button1->setAutoDefault(false);
    // Beside "Файлы Wav", only while recordings opened from outside wait.
    ConvertButton = place<QPushButton>(this, "ConvertButton", 112, 8, 105, 25, "К&онвертировать");
    ConvertButton->setAutoDefault(true);
    ConvertButton->hide();

    Label1 = place<QLabel>(this, "Label1", 8, 176, 249, 49);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // It shows file names, which are never markup.
    Label1->setTextFormat(Qt::PlainText);

    GroupBox1 = place<QGroupBox>(this, "GroupBox1", 152, 40, 161, 89, " Шумоподавление ");
    CheckBox1 = place<QCheckBox>(GroupBox1, "CheckBox1", 24, 16, 97, 17, "&Включено");
    Label2 = place<QLabel>(GroupBox1, "Label2", 8, 40, 31, 13, "&Порог");
    Edit1 = place<QLineEdit>(GroupBox1, "Edit1", 64, 40, 89, 21, "127");
    Edit1->setToolTip(QString::fromUtf8("Порог срабатывания (0-32767)"));
    Edit1->setEnabled(false);
    Label3 = place<QLabel>(GroupBox1, "Label3", 8, 64, 51, 13, "&Задержка");
    Edit2 = place<QLineEdit>(GroupBox1, "Edit2", 64, 64, 89, 21, "20");
    Edit2->setEnabled(false);
    for (QLineEdit* gate : {Edit1, Edit2}) gate->setValidator(new WholeNumberValidator(gate));
    Label2->setBuddy(Edit1);
    Label3->setBuddy(Edit2);

    // Below the encodings, in the room above the status line: the window
    // keeps its size.
    AnyFormatBox = place<QCheckBox>(this, "AnyFormatBox", 16, 136, 105, 17, "&Любой формат");
    NormalizeBox = place<QCheckBox>(this, "NormalizeBox", 152, 136, 161, 17, "&Нормализовать");
    NormalizeBox->setToolTip(QString::fromUtf8("Самый громкий отсчёт на уровне -1 дБ"));
    NormalizeBox->setEnabled(false);
    // One more row below: the search for the best ADPCM codes beside the
    // encodings, the loudness for the whole set beside normalizing, which
    // it replaces.
    QualityBox = place<QCheckBox>(this, "QualityBox", 16, 156, 129, 17, "Лучшее &качество");
    QualityBox->setToolTip(QString::fromUtf8("Коды АДИКМ подбираются ближе к записи; дольше"));
    QualityBox->setEnabled(false);
    LoudnessBox = place<QCheckBox>(this, "LoudnessBox", 152, 156, 133, 17, "Выровнять &громкость");
    LoudnessBox->setToolTip(QString::fromUtf8("Все записи одной громкости (EBU R128), не выше -1 дБ по пику"));
    LoudnessEdit = new QSpinBox(this);
    LoudnessEdit->setObjectName("LoudnessEdit");
    LoudnessEdit->setFont(windowFont());
    LoudnessEdit->setGeometry(288, 154, 65, 21);
    LoudnessEdit->setRange(int(converter::kMinLoudnessTarget), int(converter::kMaxLoudnessTarget));
    LoudnessEdit->setValue(int(converter::kDefaultLoudnessTarget));
    LoudnessEdit->setSuffix(QString::fromUtf8(" LUFS"));
    LoudnessEdit->setEnabled(false);

    // Beside the status line, at its first line's height.
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setFont(windowFont());
    ProgressBar1->setGeometry(264, 176, 89, 17);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setFormat(QString::fromUtf8("%v из %m"));
    ProgressBar1->setAlignment(Qt::AlignCenter);
    // An empty bar until the first batch: "0 из 1" would mean nothing.
    ProgressBar1->setTextVisible(false);
    batchJobs = converter::DefaultBatchJobs();
    CancelButton = place<QPushButton>(this, "CancelButton", 264, 197, 89, 24, "Отмена");
    CancelButton->setToolTip(QString::fromUtf8("Прервать (Esc)"));
    CancelButton->setAccessibleName(CancelButton->text());
    CancelButton->setAutoDefault(false);
    CancelButton->hide();

    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, RadioButton3);
    setTabOrder(RadioButton3, Button1);
    setTabOrder(Button1, ConvertButton);
    setTabOrder(ConvertButton, CheckBox1);
    setTabOrder(CheckBox1, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, AnyFormatBox);
    setTabOrder(AnyFormatBox, NormalizeBox);
    setTabOrder(NormalizeBox, QualityBox);
    setTabOrder(QualityBox, LoudnessBox);
    setTabOrder(LoudnessBox, LoudnessEdit);
    // Space or Enter right away starts a batch.
    Button1->setFocus();

    OpenDialog1.title = "Задайте файлы для преобразования";
    OpenDialog1.filter = kWavFilter;
    OpenDialog1.defaultExt = "wav";
    OpenDialog1.multiSelect = true;

    connect(Button1, &QPushButton::clicked, this, [this] { errors_.run([this] { Button1Click(); }); });
    // The edit boxes follow the check box however it changes.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { errors_.run([this] { CheckBox1Click(); }); });
    connect(AnyFormatBox, &QCheckBox::toggled, this, [this] { errors_.run([this] { AnyFormatBoxClick(); }); });
    connect(ConvertButton, &QPushButton::clicked, this, [this] { errors_.run([this] { ConvertButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { runner_.cancel(); });
    // While recordings wait, Enter converts them wherever the focus is.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        enter->setEnabled(false);
        connect(enter, &QShortcut::activated, this, [this] {
            if (ConvertButton->isEnabled()) ConvertButton->click();
        });
        enterKeys_.push_back(enter);
    }
    connect(RadioButton1, &QRadioButton::toggled, this, [this] { errors_.run([this] { EncodingClick(); }); });
    connect(LoudnessBox, &QCheckBox::toggled, this, [this] { errors_.run([this] { LoudnessBoxClick(); }); });
    setAccessibleNames();
    // Alt with a mnemonic's letter acts under the Latin layout as well.
    platform::AddLatinMnemonics(*this);
}

void TForm1::setAccessibleNames() {
    // A screen reader names each control as a sighted user reads it: the
    // frames by their titles, the fields by their labels, the bar by its job.
    RadioGroup1->setAccessibleName(RadioGroup1->title().trimmed());
    GroupBox1->setAccessibleName(GroupBox1->title().trimmed());
    Edit1->setAccessibleName(Label2->text().remove(u'&'));
    Edit2->setAccessibleName(Label3->text().remove(u'&'));
    LoudnessEdit->setAccessibleName(QString::fromUtf8("Громкость, LUFS"));
    ProgressBar1->setAccessibleName(QString::fromUtf8("Конвертировано файлов"));
    Label1->setAccessibleDescription(QString::fromUtf8("Состояние"));
}

voice::VoiceEncoding TForm1::selectedEncoding() const {
    if (RadioButton3->isChecked()) return voice::VoiceEncoding::Pcm16;
    if (RadioButton2->isChecked()) return voice::VoiceEncoding::Pcm8;
    return voice::VoiceEncoding::Adpcm4;
}

void TForm1::Button1Click() {
    if (!takeSettings()) return;
    const auto files = dialogs_.openFiles(OpenDialog1);
    if (!files) return;
    runBatch(*files);
}

void TForm1::OpenFiles(const std::vector<std::string>& files) {
    if (files.empty()) return;
    waiting_.insert(waiting_.end(), files.begin(), files.end());
    ConvertButton->show();
    for (QShortcut* enter : enterKeys_) enter->setEnabled(true);
    if (ConvertButton->isEnabled()) ConvertButton->setFocus();
    showWaiting();
}

void TForm1::ConvertButtonClick() {
    if (waiting_.empty() || !takeSettings()) return;
    const std::vector<std::string> files = std::move(waiting_);
    waiting_.clear();
    ConvertButton->hide();
    for (QShortcut* enter : enterKeys_) enter->setEnabled(false);
    converter_.AnyInput.whereNeeded = true;
    struct Plain {
        converter::WavConverter& converter;
        ~Plain() { converter.AnyInput.whereNeeded = false; }
    } plain{converter_};
    runBatch(files);
}

void TForm1::showWaiting() {
    // "Ждут конвертирования: 3 файла — сова.mp3, дрозд.wav, …": as many
    // names as the status line holds; all of them in its tooltip.
    const QString head = QString::fromStdString(converter::WaitingFilesLine(int(waiting_.size())));
    const QRect room = Label1->contentsRect();
    const QFontMetrics metrics(Label1->font());
    const auto fits = [&](const QString& text) {
        return metrics.boundingRect(room, Qt::TextWordWrap, text).height() <= room.height() &&
               metrics.boundingRect(room, Qt::TextWordWrap, text).width() <= room.width();
    };
    QString text = head;
    QStringList all;
    for (const auto& file : waiting_) all << QString::fromStdString(file);
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        const QString name = QString::fromStdString(platform::ExtractFileName(waiting_[i]));
        const QString more = text + (i == 0 ? QString::fromUtf8(" — ") : QString(", ")) + name;
        const bool last = i + 1 == waiting_.size();
        if (!fits(last ? more : more + QString::fromUtf8(", …"))) {
            text += i == 0 ? QString::fromUtf8(" — …") : QString::fromUtf8(", …");
            break;
        }
        text = more;
    }
    Label1->setWordWrap(true);
    Label1->setText(text);
    Label1->setToolTip(all.join('\n'));
}

bool TForm1::takeSettings() {
    int threshold = 0;
    int delay = 0;
    if (CheckBox1->isChecked()) {
        // Only an empty field or a lone sign gets past the validator.
        for (QLineEdit* gate : {Edit1, Edit2}) {
            if (gate->hasAcceptableInput()) continue;
            const QLabel* name = gate == Edit1 ? Label2 : Label3;
            box_.show("В поле «" + name->text().remove('&').toStdString() + "» нужно целое число",
                      windowTitle().toStdString(), platform::Buttons::Ok, platform::Icon::Error);
            gate->setFocus();
            gate->selectAll();
            return false;
        }
        threshold = platform::StrToInt(Edit1->text().toStdString());
        delay = platform::StrToInt(Edit2->text().toStdString());
    }
    converter_.NoiseGateThreshold = threshold;
    converter_.NoiseGateDelay = delay;
    converter_.AnyInput.enabled = AnyFormatBox->isChecked();
    converter_.AnyInput.normalize = AnyFormatBox->isChecked() && NormalizeBox->isChecked();
    converter_.AnyInput.loudness.reset();
    if (LoudnessBox->isChecked()) converter_.AnyInput.loudness = double(LoudnessEdit->value());
    converter_.Quality = QualityBox->isEnabled() && QualityBox->isChecked() ? converter::EncoderQuality::High
                                                                             : converter::EncoderQuality::Standard;
    return true;
}

void TForm1::runBatch(const std::vector<std::string>& files) {
    const auto encoding = selectedEncoding();
    setBatchControlsEnabled(false);
    if (Label1->wordWrap()) {
        Label1->setWordWrap(false);
        Label1->setToolTip({});
    }
    // The window comes back even if a conversion throws, with the focus on
    // the button that starts the next batch (it moved on while disabled):
    // "Конвертировать" while recordings wait.
    struct Restore {
        TForm1* form;
        ~Restore() {
            form->CancelButton->hide();
            form->setBatchControlsEnabled(true);
            (form->waiting_.empty() ? form->Button1 : form->ConvertButton)->setFocus();
        }
    } restore{this};

    ProgressBar1->setRange(0, std::max<int>(1, int(files.size())));
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(true);
    CancelButton->show();
    CancelButton->setFocus();
    StatusProgress progress(runner_, Label1, ProgressBar1);
    platform::JobProgress job;
    converter::BatchOptions options;
    options.jobs = batchJobs;
    options.progress = &progress;
    // Esc stops the batch like "Прервать": no file after the one being
    // reported is put in place, and the summary counts what was done.
    options.cancel = &job.cancelToken();
    // Recordings opened from outside are taken whatever their kind.
    problemBox_.hintAnyFormat = !converter_.AnyInput.enabled && !converter_.AnyInput.whereNeeded;
    converter::BatchResult result;
    runner_.run(job, [&] { result = converter::RunConversionBatch(converter_, files, encoding, options); });
    QString summary = QString::fromStdString(converter::BatchSummary(result));
    summary += whereTheVoicesWent(result);
    // Recordings opened meanwhile still wait.
    if (!waiting_.empty())
        summary += '\n' + QString::fromStdString(converter::WaitingFilesLine(int(waiting_.size())));
    Label1->setText(summary);
}

QString TForm1::whereTheVoicesWent(const converter::BatchResult& result) {
    const std::string line = converter::VoicesWentLine(result);
    QStringList folders;
    for (const auto& folder : result.folders) folders << QString::fromStdString(folder);
    Label1->setToolTip(folders.join('\n'));
    if (line.empty()) return {};
    // A long folder loses its middle in the status line; its hint holds it whole.
    return '\n' + Label1->fontMetrics().elidedText(QString::fromStdString(line), Qt::ElideMiddle,
                                                   Label1->contentsRect().width());
}

bool TForm1::focusNextPrevChild(bool next) {
    const QList<QWidget*> order = {RadioButton1, RadioButton2, RadioButton3, Button1,     ConvertButton,
                                   CheckBox1,    Edit1,        Edit2,        AnyFormatBox, NormalizeBox,
                                   QualityBox,   LoudnessBox,  LoudnessEdit};
    const qsizetype at = order.indexOf(QApplication::focusWidget());
    if (at < 0) return QWidget::focusNextPrevChild(next);
    const qsizetype n = order.size();
    for (qsizetype step = 1; step < n; ++step) {
        QWidget* candidate = order[(at + (next ? step : n - step)) % n];
        if (candidate->isEnabled() && candidate->isVisible()) {
            candidate->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return true;
}

void TForm1::CheckBox1Click() {
    const bool on = CheckBox1->isChecked();
    Edit1->setEnabled(on);
    Edit2->setEnabled(on);
}

void TForm1::AnyFormatBoxClick() {
    const bool any = AnyFormatBox->isChecked();
    NormalizeBox->setEnabled(any);
    OpenDialog1.filter = any ? kAnyRecordingFilter : kWavFilter;
}

void TForm1::EncodingClick() { QualityBox->setEnabled(RadioButton1->isChecked()); }

void TForm1::LoudnessBoxClick() { LoudnessEdit->setEnabled(LoudnessBox->isChecked()); }

void TForm1::setBatchControlsEnabled(bool enabled) {
    RadioButton1->setEnabled(enabled);
    RadioButton2->setEnabled(enabled);
    RadioButton3->setEnabled(enabled);
    Button1->setEnabled(enabled);
    ConvertButton->setEnabled(enabled);
}
