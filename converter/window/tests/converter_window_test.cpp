/*
 * Qt Test cases that drive a real TForm1 through a scripted message box and scripted file dialogs,
 * in one temporary folder shared by every case. init builds a fresh, shown window for each case
 * and empties the folder and the scripts, so each case starts from the window's initial state.
 * Recordings are written as raw WAV bytes by wavBytes. Each case queues the dialog's and the box's
 * answers before it presses a control, then checks what was shown, which .TRV files appeared next
 * to the recordings, and what the status line and bar hold afterwards.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "converter/cli/command_line.h"
#include "converter/window/converter_window.h"
#include "converter/window/run_window.h"
#include "platform/testing/accessible_controls.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"
#include "platform/ui/latin_mnemonics.h"
#include "voice/voice_file.h"

namespace {

using platform::IDABORT;
using platform::IDIGNORE;
using platform::IDRETRY;

// A recording as the converter takes it: PCM, mono, 16-bit, 22050 Hz.
QByteArray wavBytes(const std::vector<int16_t>& samples) {
    // Bytes are appended in file order; the lambdas below write little-endian integers, as the
    // RIFF format requires.
    QByteArray b;
    const auto u32 = [&](uint32_t v) {
        // Lowest byte first: 0x12345678 goes out as 78 56 34 12.
        for (int i = 0; i < 4; ++i) b.append(char(v >> (8 * i)));
    };
    const auto u16 = [&](uint16_t v) {
        b.append(char(v));
        b.append(char(v >> 8));
    };
    // Two bytes per 16-bit mono sample, so three samples give a data chunk of 6 bytes.
    const uint32_t dataSize = uint32_t(samples.size() * 2);
    b.append("RIFF");
    // The RIFF size counts everything after this field: "WAVE", the 24-byte fmt chunk and the
    // 8-byte data chunk header (36 bytes), plus the samples.
    u32(36 + dataSize);
    b.append("WAVEfmt ");
    // A fmt chunk of 16 bytes, the plain PCM form with no extension.
    u32(16);
    // Format tag 1 is PCM; the next field is the channel count (1, mono), at byte offset 22, which
    // the stereo cases below overwrite.
    u16(1);
    u16(1);
    // Sample rate at offset 24, then the byte rate of 22050 × 2 bytes per frame = 44100.
    u32(22050);
    u32(44100);
    // Block align of 2 bytes per frame, then 16 bits per sample.
    u16(2);
    u16(16);
    b.append("data");
    u32(dataSize);
    // Negative samples go in as their two's-complement bit pattern through the unsigned cast.
    for (int16_t s : samples) u16(uint16_t(s));
    return b;
}

// Records what Label1 showed each time it was painted.
class PaintLog : public QObject {
public:
    // One entry per paint event, in order, so a test can see the texts Label1 showed while a batch
    // ran, not only its last text.
    QStringList texts;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only installed on QLabel objects, so the static cast holds.
        if (event->type() == QEvent::Paint) texts << static_cast<QLabel*>(watched)->text();
        // Returning false lets the label paint as usual; the filter only watches.
        return false;
    }
};


}  // namespace

// Every slot below is a test case; init and cleanup run around each one.
class ConverterFormTest : public QObject {
    Q_OBJECT

private:
    // Created once for all cases; init empties it instead of making a new folder.
    QTemporaryDir dir_;
    // Answers queued in answers are handed out in order as the window asks; shown records every
    // box, and onShow runs while a box is up.
    platform::testing::ScriptedMessageBox box_;
    // openAnswers feed the open dialog in order: a list of paths, or nullopt for a cancelled
    // dialog.
    platform::testing::ScriptedFileDialogs dialogs_;
    std::unique_ptr<TForm1> form_;

    QString path(const QString& name) const { return dir_.filePath(name); }
    // Returns the written file's path for handing to the dialog script; the open and write results
    // are not checked.
    std::string write(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path(name).toStdString();
    }
    // A recording counts as converted once its .TRV file stands beside it under the same base
    // name.
    bool converted(const QString& base) const { return QFile::exists(path(base + ".TRV")); }
    // The summary, and under it the folder the voice files went into (all
    // of them into the test's folder), as far as the status line holds it.
    QString summary(int converted, int selected) const {
        // The expected first line of the status line after a batch.
        const QString count = QString::fromUtf8("Конвертировано %1 файлов из %2").arg(converted).arg(selected);
        // With nothing converted the status line names no folder, so the summary is the count
        // alone.
        if (converted == 0) return count;
        const QString where = QString::fromUtf8("Файлы .TRV в папке: ") + dir_.path();
        // The folder line is elided in the middle to Label1's inner width, so a long temporary
        // path is compared in the form the label is expected to show.
        return count + '\n' +
               form_->Label1->fontMetrics().elidedText(where, Qt::ElideMiddle, form_->Label1->contentsRect().width());
    }
    // The controls that are locked while a batch runs and unlocked once it ends.
    void expectBatchControlsEnabled(bool enabled) {
        QCOMPARE(form_->RadioButton1->isEnabled(), enabled);
        QCOMPARE(form_->RadioButton2->isEnabled(), enabled);
        QCOMPARE(form_->RadioButton3->isEnabled(), enabled);
        QCOMPARE(form_->Button1->isEnabled(), enabled);
    }

private slots:
    void init() {
        // A temporary folder that could not be made would turn every later file check into a false
        // result.
        QVERIFY(dir_.isValid());
        // Clears the recordings and .TRV files of the previous case so that converted() only sees
        // this case's output.
        for (const auto& f : QDir(dir_.path()).entryList(QDir::Files)) QFile::remove(path(f));
        // Resets queued answers, shown boxes and onShow hooks left by the previous case.
        box_ = {};
        dialogs_ = {};
        // The window borrows the box and dialogs by reference, so both members must outlive form_,
        // which cleanup resets first.
        form_ = std::make_unique<TForm1>(box_, dialogs_);
        form_->show();
        // Focus and key tests need the window on screen before they start.
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    // Destroys the window before the next init replaces the scripts it refers to.
    void cleanup() { form_.reset(); }

    void startsWithEveryControlInPlace() {
        // Each control by object name, with the parent it must sit in, its geometry in the
        // parent's coordinates, its text and whether it starts enabled.
        const struct {
            const char* name;
            const char* parent;
            QRect geometry;
            const char* text;
            bool enabled;
        } controls[] = {
            // The mnemonics (underlined letters, Alt with the letter) are
            // the only change to the texts.
            {"Button1", "Form1", {16, 8, 89, 25}, "&Файлы Wav", true},
            {"RadioGroup1", "Form1", {16, 40, 105, 89}, " Режим ", true},
            {"RadioButton1", "Form1", {24, 56, 89, 17}, "&АДИКМ-4бит", true},
            {"RadioButton2", "Form1", {24, 80, 89, 17}, "ИКМ-&8бит", true},
            {"RadioButton3", "Form1", {24, 104, 81, 17}, "ИКМ-1&6бит", true},
            {"GroupBox1", "Form1", {152, 40, 161, 89}, " Шумоподавление ", true},
            {"CheckBox1", "GroupBox1", {24, 16, 97, 17}, "&Включено", true},
            {"Label2", "GroupBox1", {8, 40, 31, 13}, "&Порог", true},
            {"Edit1", "GroupBox1", {64, 40, 89, 21}, "127", false},
            {"Label3", "GroupBox1", {8, 64, 51, 13}, "&Задержка", true},
            {"Edit2", "GroupBox1", {64, 64, 89, 21}, "20", false},
            {"Label1", "Form1", {8, 176, 249, 49}, "", true},
        };
        // Any control missing by name fails at once with its name in the message.
        for (const auto& c : controls) {
            auto* w = form_->findChild<QWidget*>(c.name);
            QVERIFY2(w, c.name);
            QCOMPARE(w->parentWidget()->objectName(), QString(c.parent));
            QCOMPARE(w->geometry(), c.geometry);
            QCOMPARE(w->isEnabled(), c.enabled);
            // Every listed control uses an 11-pixel font.
            QCOMPARE(QFontInfo(w->font()).pixelSize(), 11);
            QString text;
            // The text is read from whatever the control shows: a button's text, a group box's
            // title, a label's or a field's text.
            if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
            else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
            else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
            else if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text();
            QCOMPARE(text, QString::fromUtf8(c.text));
        }
        // The bar of files done beside the status line, inside the window.
        QCOMPARE(form_->ProgressBar1->geometry().top(), form_->Label1->geometry().top());
        // The bar sits on the status line's top edge, to its right.
        QVERIFY(form_->ProgressBar1->geometry().left() > form_->Label1->geometry().right());
        QVERIFY(form_->rect().contains(form_->ProgressBar1->geometry()));
        QCOMPARE(form_->ProgressBar1->value(), 0);
        QCOMPARE(form_->windowTitle(), QString::fromUtf8("Конвертор Wav->Trv"));
        QCOMPARE(form_->size(), QSize(361, 225));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(form_->minimumSize(), form_->maximumSize());
        QCOMPARE(form_->font().pixelSize(), 11);
        // 16-bit PCM is the encoding chosen at start.
        QVERIFY(form_->RadioButton3->isChecked());
        QVERIFY(!form_->RadioButton1->isChecked() && !form_->RadioButton2->isChecked());
        QVERIFY(!form_->CheckBox1->isChecked());
        QVERIFY(!form_->RadioGroup1->isCheckable());
        QCOMPARE(form_->Edit1->toolTip(), QString::fromUtf8("Порог срабатывания (0-32767)"));

        // The open dialog's settings as the window passes them to the dialogs object.
        QCOMPARE(form_->OpenDialog1.title, "Задайте файлы для преобразования");
        QCOMPARE(form_->OpenDialog1.filter, "wav|*.wav");
        QCOMPARE(form_->OpenDialog1.defaultExt, "wav");
        QVERIFY(form_->OpenDialog1.multiSelect);
    }

    // The classic system font's stand-in: every label's text fits whole.
    void labelsFitTheirText() {
        // Checks every label in the window, including any not listed in the geometry table.
        for (const QLabel* l : form_->findChildren<QLabel*>()) {
            QCOMPARE(QFontInfo(l->font()).family(), QString("Liberation Sans"));
            // With Qt::TextShowMnemonic the "&" is measured as an underline, not as a character,
            // so the width is that of the visible text.
            const int needed = QFontMetrics(l->font()).size(Qt::TextShowMnemonic, l->text()).width();
            QVERIFY2(needed <= l->contentsRect().width(),
                     qPrintable(QString("%1: %2 > %3").arg(l->text()).arg(needed).arg(l->contentsRect().width())));
        }
    }

    // Clicking one encoding unchecks the others, as a single exclusive group does.
    void radioButtonsAreOneGroup() {
        form_->RadioButton1->click();
        QVERIFY(form_->RadioButton1->isChecked());
        QVERIFY(!form_->RadioButton3->isChecked());
        form_->RadioButton2->click();
        QVERIFY(form_->RadioButton2->isChecked());
        QVERIFY(!form_->RadioButton1->isChecked());
    }

    // Tab, pressed round the whole window with every control enabled, stops
    // at each control in this order and nowhere else; Shift+Tab walks back.
    void tabsThroughEveryControlInOrder() {
        // The whole tab order, starting from the first radio button and ending at the loudness
        // target field.
        const QList<QWidget*> expected = {form_->RadioButton1, form_->RadioButton2, form_->RadioButton3,
                                          form_->Button1,      form_->CheckBox1,    form_->Edit1,
                                          form_->Edit2,        form_->AnyFormatBox, form_->NormalizeBox,
                                          form_->QualityBox,   form_->LoudnessBox,  form_->LoudnessEdit};
        // Disabled controls are skipped by Tab, so each box that brings others alive is checked
        // first: the gate fields, the normalize box, the quality box and the loudness field.
        form_->CheckBox1->setChecked(true);
        form_->AnyFormatBox->setChecked(true);
        form_->RadioButton1->setChecked(true);
        form_->LoudnessBox->setChecked(true);
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        form_->RadioButton1->setFocus();
        for (const bool forward : {true, false}) {
            // The walk starts from the focused control, the first radio button, and records each
            // control Tab reaches.
            QList<QWidget*> chain{QApplication::focusWidget()};
            for (qsizetype i = 1; i < expected.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
                chain << QApplication::focusWidget();
            }
            // One press more than the controls listed must land back on the start, proving the
            // order wraps around.
            QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), chain.front());  // round, not stuck
            if (forward) {
                QCOMPARE(chain, expected);
            } else {
                // Going back from the first control reaches the last one next, then each earlier
                // one in turn.
                QList<QWidget*> back{expected.front()};
                for (qsizetype i = expected.size() - 1; i >= 1; --i) back << expected[i];
                QCOMPARE(chain, back);
            }
        }
    }

    // Alt with the underlined letter acts as a click on the control, or
    // moves to the field a label names.
    void mnemonicsReachTheirControls() {
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        const auto alt = [&](char16_t letter) {
            // The key code is the letter's upper case as a Qt key, with the letter itself as the
            // event's text.
            const auto key = Qt::Key(QChar(letter).toUpper().unicode());
            for (const auto action : {QTest::Press, QTest::Release})
                QTest::sendKeyEvent(action, QApplication::focusWidget(), key, QString(QChar(letter)),
                                    Qt::AltModifier);
            // Lets the shortcut and focus changes run before the test looks at the window.
            QCoreApplication::processEvents();
        };
        // A button pressed by its letter clicks a moment later, as if pressed.
        alt(u'в');
        // QTRY_VERIFY waits for the delayed click; the focus moves below are checked at once with
        // QCOMPARE.
        QTRY_VERIFY(form_->CheckBox1->isChecked());
        alt(u'п');
        QCOMPARE(QApplication::focusWidget(), form_->Edit1);
        alt(u'з');
        QCOMPARE(QApplication::focusWidget(), form_->Edit2);
        alt(u'л');
        QTRY_VERIFY(form_->AnyFormatBox->isChecked());
        alt(u'н');
        QTRY_VERIFY(form_->NormalizeBox->isChecked());
        alt(u'г');
        QTRY_VERIFY(form_->LoudnessBox->isChecked());
        alt(u'8');
        QTRY_VERIFY(form_->RadioButton2->isChecked());
        alt(u'а');
        QTRY_VERIFY(form_->RadioButton1->isChecked());
        alt(u'к');
        QTRY_VERIFY(form_->QualityBox->isChecked());
        alt(u'6');
        QTRY_VERIFY(form_->RadioButton3->isChecked());
        // The files button opens the dialog; a cancelled answer keeps the case from starting a
        // batch.
        dialogs_.openAnswers.push_back(std::nullopt);
        alt(u'ф');
        // One dialog shown proves the letter reached the files button.
        QTRY_COMPARE(dialogs_.shown.size(), std::size_t(1));
    }

    // Under the Latin layout the same keys report Latin characters and
    // reach the same controls: Alt+D is the key of "в", Alt+A of "ф".
    // No key acts on two controls, recordings waiting or not.
    void latinLayoutMnemonicsReachTheirControls() {
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        // The same sender as in the Cyrillic case, fed Latin characters instead.
        const auto alt = [&](char16_t character) {
            const auto key = Qt::Key(QChar(character).toUpper().unicode());
            for (const auto action : {QTest::Press, QTest::Release})
                QTest::sendKeyEvent(action, QApplication::focusWidget(), key, QString(QChar(character)),
                                    Qt::AltModifier);
            QCoreApplication::processEvents();
        };
        alt(u'd');
        QTRY_VERIFY(form_->CheckBox1->isChecked());
        alt(u'g');
        QCOMPARE(QApplication::focusWidget(), form_->Edit1);
        alt(u'p');
        QCOMPARE(QApplication::focusWidget(), form_->Edit2);
        alt(u'k');
        QTRY_VERIFY(form_->AnyFormatBox->isChecked());
        alt(u'y');
        QTRY_VERIFY(form_->NormalizeBox->isChecked());
        alt(u'u');
        QTRY_VERIFY(form_->LoudnessBox->isChecked());
        alt(u'f');
        QTRY_VERIFY(form_->RadioButton1->isChecked());
        alt(u'r');
        QTRY_VERIFY(form_->QualityBox->isChecked());
        dialogs_.openAnswers.push_back(std::nullopt);
        // Cancelled again, so only the dialog's appearance is checked.
        alt(u'a');
        QTRY_COMPARE(dialogs_.shown.size(), std::size_t(1));

        // Clashes are checked twice because opening files shows the convert button with its own
        // letter.
        for (const bool waiting : {false, true}) {
            // Queues one recording so that the convert button is shown for the second check.
            if (waiting) form_->OpenFiles({path("a.wav").toStdString()});
            const QStringList clashes = platform::MnemonicClashes(*form_);
            QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join('\n')));
        }
        // "Конвертировать", shown while recordings wait, by its Latin key.
        dialogs_.openAnswers.clear();
        // No answers queued for the dialog or the box during this conversion.
        box_.answers.clear();
        alt(u'j');
        // The waiting list emptying shows the convert button was pressed by its Latin letter.
        QTRY_VERIFY(form_->waitingFiles().empty());
    }

    // A screen reader finds a name on every control, as the user reads the
    // window: the frames by their titles, the fields by their labels, the
    // bar by its job.
    void everyControlIsNamedForAScreenReader() {
        // No control may lack an accessible name, whatever the table below lists.
        const QStringList unnamed = platform::testing::UnnamedControls(*form_);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join('\n')));
        const struct {
            QWidget* control;
            const char* name;
        } named[] = {
            {form_->RadioGroup1, "Режим"},           {form_->GroupBox1, "Шумоподавление"},
            {form_->Edit1, "Порог"},                 {form_->Edit2, "Задержка"},
            {form_->LoudnessEdit, "Громкость, LUFS"}, {form_->ProgressBar1, "Конвертировано файлов"},
            {form_->Button1, "Файлы Wav"},           {form_->CancelButton, "Отмена"},
            {form_->RadioButton1, "АДИКМ-4бит"},
        };
        // Each name is read back through the accessibility interface, as a screen reader would get
        // it.
        for (const auto& control : named)
            QCOMPARE(QAccessible::queryAccessibleInterface(control.control)->text(QAccessible::Name),
                     QString::fromUtf8(control.name));
    }

    // Letters never get into the gate fields; whole numbers of any size an
    // integer holds do, with a sign.
    void gateFieldsTakeWholeNumbersOnly() {
        // The gate fields only take typing while the gate is on.
        form_->CheckBox1->setChecked(true);
        const struct {
            const char* typed;
            const char* kept;
        } cases[] = {{"abc", ""}, {"1a2b3", "123"}, {"-40", "-40"}, {"+7", "+7"}, {"3.5", "35"},
                     {"2147483647", "2147483647"}, {"21474836470", "2147483647"}, {"1 000", "1000"}};
        // Each case starts from an empty field and types key by key, so refused characters are
        // dropped one at a time.
        for (const auto& c : cases) {
            form_->Edit1->clear();
            QTest::keyClicks(form_->Edit1, QString::fromUtf8(c.typed));
            // "21474836470" keeps "2147483647": the last 0 would overflow an int and is refused,
            // while "3.5" and "1 000" just lose the dot and the space.
            QCOMPARE(form_->Edit1->text(), QString::fromUtf8(c.kept));
        }
    }

    // Space on the window starts a batch: focus starts on "Файлы Wav" and
    // comes back to it after each batch; Tab reaches every radio button.
    void keyboardFocusStartsAndEndsOnTheFilesButton() {
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        // The files button has focus as soon as the window is active.
        QCOMPARE(QApplication::focusWidget(), form_->Button1);

        // One valid two-sample recording, answered by the dialog that Space opens.
        dialogs_.openAnswers.push_back(std::vector<std::string>{write("a.wav", wavBytes({1, 2}))});
        QTest::keyClick(form_->Button1, Qt::Key_Space);
        // The dialog is answered before keyClick returns, so the whole batch has run by the time
        // the file is checked.
        QVERIFY(converted("a"));
        QCOMPARE(QApplication::focusWidget(), form_->Button1);

        QList<QWidget*> reached;
        // Three Backtab presses from the files button must reach the three radio buttons in
        // reverse order.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            reached << QApplication::focusWidget();
        }
        const QList<QWidget*> expected = {form_->RadioButton3, form_->RadioButton2,
                                          form_->RadioButton1};
        QCOMPARE(reached, expected);
    }

    // File names are shown as they are, never read as markup.
    void statusLineShowsNamesAsPlainText() {
        // The name starts with a bold tag and the content is not a recording, so the batch stops
        // on a box while the name is on the status line.
        dialogs_.openAnswers.push_back(
            std::vector<std::string>{write("<b>owl.wav", QByteArray("not a recording"))});
        // Ignore lets the batch finish after the one box.
        box_.answers = {IDIGNORE};
        Qt::TextFormat format = Qt::AutoText;
        // Label1 is read while the box is up, when it still shows the file; afterwards it shows
        // the summary.
        box_.onShow = [&](const platform::testing::ShownBox&) {
            format = form_->Label1->textFormat();
            QCOMPARE(form_->Label1->text(), QString::fromUtf8("Файл 1 из 1: <b>owl.wav"));
        };
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QCOMPARE(box_.shown.size(), std::size_t(1));
        // Plain text format is what keeps "<b>" from being read as a tag.
        QCOMPARE(format, Qt::PlainText);
    }

    void checkBoxSwitchesTheEditBoxes() {
        // A value typed while the fields are locked must survive switching them on and off.
        form_->Edit1->setText("5");
        for (const bool on : {true, false}) {
            // The box starts unchecked, so the first click turns the fields on and the second
            // turns them off.
            QTest::mouseClick(form_->CheckBox1, Qt::LeftButton);
            QCOMPARE(form_->CheckBox1->isChecked(), on);
            QCOMPARE(form_->Edit1->isEnabled(), on);
            QCOMPARE(form_->Edit2->isEnabled(), on);
        }
        QCOMPARE(form_->Edit1->text(), QString("5"));
        // The delay field keeps its default through both switches.
        QCOMPARE(form_->Edit2->text(), QString("20"));
    }

    void cancelledDialogChangesNothing() {
        // A cancelled dialog ends the press without any batch.
        dialogs_.openAnswers.push_back(std::nullopt);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QCOMPARE(dialogs_.shown.size(), std::size_t(1));
        // The dialog is shown with the title the window configured.
        QCOMPARE(dialogs_.shown[0].title, form_->OpenDialog1.title);
        QVERIFY(form_->Label1->text().isEmpty());
        expectBatchControlsEnabled(true);
        QVERIFY(box_.shown.empty());
    }

    // Each row: how many files, which indices hold no recording, the box's answers in order, which
    // files end up converted, and how many file names Label1 showed.
    void batchStopsOnlyOnAbort_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<QList<int>>("failing");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QList<int>>("convertedFiles");
        QTest::addColumn<int>("reached");  // files whose name Label1 showed
        // Abort at index 2 leaves only files 0 and 1 converted; Label1 reached three names.
        QTest::newRow("abort at the third") << 5 << QList<int>{2} << QList<int>{IDABORT}
                                            << QList<int>{0, 1} << 3;
        // Retry and Ignore both go on to files 3 and 4, and Label1 shows all five names.
        QTest::newRow("retry at the third") << 5 << QList<int>{2} << QList<int>{IDRETRY}
                                            << QList<int>{0, 1, 3, 4} << 5;
        QTest::newRow("ignore at the third") << 5 << QList<int>{2} << QList<int>{IDIGNORE}
                                             << QList<int>{0, 1, 3, 4} << 5;
        // With every file failing nothing is converted, yet each of the three names was reached
        // and each box answered.
        QTest::newRow("all failing, ignored") << 3 << QList<int>{0, 1, 2}
                                              << QList<int>{IDIGNORE, IDIGNORE, IDIGNORE}
                                              << QList<int>{} << 3;
    }
    void batchStopsOnlyOnAbort() {
        QFETCH(int, files);
        QFETCH(QList<int>, failing);
        QFETCH(QList<int>, answers);
        QFETCH(QList<int>, convertedFiles);
        QFETCH(int, reached);

        std::vector<std::string> chosen;
        QStringList names;
        // Cyrillic names check that the status line and the files keep non-ASCII names; failing
        // indices get bytes that are no recording.
        for (int i = 0; i < files; ++i) {
            const QString base = QString::fromUtf8("Сова%1").arg(i);
            names << base + ".wav";
            chosen.push_back(write(names.back(), failing.contains(i) ? QByteArray("not a recording")
                                                                     : wavBytes({0, 100, -100, 7})));
        }
        dialogs_.openAnswers.push_back(chosen);
        // One answer per expected box, in order.
        box_.answers.assign(answers.begin(), answers.end());
        QStringList labelAtPrompt;
        QList<int> barAtPrompt;
        // Runs once per box, while the batch waits on the answer.
        box_.onShow = [&](const platform::testing::ShownBox&) {
            labelAtPrompt << form_->Label1->text();
            barAtPrompt << form_->ProgressBar1->value();
            // The window as the user sees it behind the question, for the
            // documentation (scripts/screenshots.d/converter_batch.sh).
            const QString shots = qEnvironmentVariable("CONVERTER_SCREENSHOT_DIR");
            // Only the first box's window is captured, and only when the environment variable
            // names a folder.
            if (!shots.isEmpty() && labelAtPrompt.size() == 1)
                form_->grab().save(shots + "/converter-batch.png");
            // While the box is up the encodings and the files button are locked, but the gate box
            // stays usable.
            expectBatchControlsEnabled(false);
            QVERIFY(form_->CheckBox1->isEnabled());
        };
        PaintLog paints;
        // The filter sees every repaint of the status line during the batch.
        form_->Label1->installEventFilter(&paints);

        // The whole batch, boxes included, runs inside this click.
        QTest::mouseClick(form_->Button1, Qt::LeftButton);

        // The status line was painted with each file in turn while the
        // batch ran, the bar with the files done.
        const auto status = [&](int i) {
            // The status line for file i: 1-based index, total, and the file's name without
            // folder.
            return QString::fromUtf8("Файл %1 из %2: ").arg(i + 1).arg(files) + names[i];
        };
        QStringList expectedPaints;
        for (int i = 0; i < reached; ++i) expectedPaints << status(i);
        // Only the first reached paints are compared; later paints, such as the summary, are left
        // out.
        QCOMPARE(paints.texts.mid(0, reached), expectedPaints);
        // Exactly one box per failing file, never a second for the same file.
        QCOMPARE(box_.shown.size(), std::size_t(failing.size()));
        for (int k = 0; k < failing.size(); ++k) {
            // At each box the status line names the failing file.
            QCOMPARE(labelAtPrompt[k], status(failing[k]));
            // The bar holds the files done before the failing one: index 2 means 2 done.
            QCOMPARE(barAtPrompt[k], failing[k]);
            // The problem stands in the body too, above the file, with what
            // to do: such a recording is for "Любой формат".
            QCOMPARE(box_.shown[k].caption, std::string("Не Wav-файл"));
            // The file in the body is the full path the dialog returned, not the bare name.
            QCOMPARE(box_.shown[k].text, "Не Wav-файл\n" + chosen[failing[k]] + "\n" + converter::kAnyFormatHint);
        }
        // After an abort the bar stops at the files reached, 3 out of 5.
        QCOMPARE(form_->ProgressBar1->value(), reached);
        QCOMPARE(form_->ProgressBar1->maximum(), files);
        for (int i = 0; i < files; ++i)
            QCOMPARE(converted(QString::fromUtf8("Сова%1").arg(i)), convertedFiles.contains(i));
        // The summary counts converted files against all selected, whatever was skipped.
        QCOMPARE(form_->Label1->text(), summary(int(convertedFiles.size()), files));
        expectBatchControlsEnabled(true);
    }

    // Esc in the window during a batch acts as "Прервать": the files after
    // the one being reported are not put in place, the summary counts what
    // was done, and the window comes back.
    void escStopsTheBatchLikeAbort_data() {
        // The same case runs once pressing Esc and once clicking the cancel button.
        QTest::addColumn<bool>("button");
        QTest::newRow("Esc") << false;
        QTest::newRow("Отмена") << true;
    }

    // "Отмена" under the bar, shown only while a batch runs, acts as Esc.
    void escStopsTheBatchLikeAbort() {
        QFETCH(bool, button);
        // The cancel button is hidden while no batch runs.
        QVERIFY(!form_->CancelButton->isVisible());
        std::vector<std::string> chosen;
        // Five recordings; the third, index 2, is no recording and raises the one box.
        for (int i = 0; i < 5; ++i)
            chosen.push_back(write(QString::fromUtf8("Утка%1.wav").arg(i),
                                   i == 2 ? QByteArray("not a recording") : wavBytes({0, 100, -100, 7})));
        dialogs_.openAnswers.push_back(chosen);
        // Two batch jobs are set before the batch; files 0 and 1 are still expected in place and
        // file 2 and later not.
        form_->batchJobs = 2;
        // The box answers Ignore, yet the Esc or cancel click during it decides the outcome.
        box_.answers = {IDIGNORE};
        // Esc reaches the window as the third file's box is answered.
        bool cancelShown = false;
        box_.onShow = [&](const platform::testing::ShownBox&) {
            // The button must be visible, enabled and inside the window while the box is up.
            cancelShown = form_->CancelButton->isVisible() && form_->CancelButton->isEnabled() &&
                          form_->rect().contains(form_->CancelButton->geometry());
            if (button) QTest::mouseClick(form_->CancelButton, Qt::LeftButton);
            else QTest::keyClick(form_.get(), Qt::Key_Escape);
        };
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(cancelShown);
        // Hidden again once the batch ends.
        QVERIFY(!form_->CancelButton->isVisible());
        QCOMPARE(box_.shown.size(), std::size_t(1));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(converted(QString::fromUtf8("Утка%1").arg(i)), i < 2);
        // Five recordings and two .TRV files: any extra file would be a leftover temporary.
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files).size(), 5 + 2);  // no temporary left
        QCOMPARE(form_->Label1->text(), summary(2, 5));
        // The stopped batch unlocks the controls like a finished one.
        expectBatchControlsEnabled(true);
    }

    // Each box about a recording says its problem in the body as well as in
    // the title, above the path; a recording that only "Любой формат" takes
    // gets the hint to tick it.
    void recordingBoxesSayTheProblemInTheirBody() {
        QByteArray stereo = wavBytes({1000, 3000, -50, -70});
        // Byte 22 is the channel count in the fmt chunk; 2 makes the mono recording claim stereo.
        stereo[22] = 2;
        const struct {
            const char* name;
            QByteArray bytes;  // empty: no such file
            const char* problem;
            bool hint;
        } cases[] = {
            {"song.mp3", QByteArray("ID3\x04\0\0\0\0\0\x10") + QByteArray(64, '\xff'), "Не Wav-файл", true},
            {"stereo.wav", stereo, "Неверный формат файла", true},
            {"gone.wav", {}, "Файл не найден", false},
        };
        for (const auto& c : cases) {
            // Each case counts only its own boxes.
            box_.shown.clear();
            // An empty byte array means the path is passed without a file behind it.
            const std::string file = c.bytes.isEmpty() ? path(c.name).toStdString() : write(c.name, c.bytes);
            dialogs_.openAnswers.push_back(std::vector{file});
            box_.answers = {IDIGNORE};
            QTest::mouseClick(form_->Button1, Qt::LeftButton);
            QCOMPARE(box_.shown.size(), std::size_t(1));
            QCOMPARE(box_.shown[0].caption, std::string(c.problem));
            // Recording boxes offer Abort, Retry and Ignore.
            QCOMPARE(box_.shown[0].buttons, platform::Buttons::AbortRetryIgnore);
            QCOMPARE(box_.shown[0].text, std::string(c.problem) + "\n" + file +
                                             (c.hint ? "\n" + std::string(converter::kAnyFormatHint) : ""));
        }
    }

    // Under the summary, where the voice files went: one folder by name (its
    // whole path in the hint), several as a count.
    void summarySaysWhereTheVoicesWent() {
        // A second folder under the test's folder, so a batch can write voice files into two
        // places.
        QVERIFY(QDir(dir_.path()).mkpath("other"));
        const std::string a = write("a.wav", wavBytes({0, 100}));
        const std::string b = write("other/b.wav", wavBytes({0, 100}));
        // One recording, one folder: the summary names the folder, and its tooltip holds the
        // folder's whole path.
        dialogs_.openAnswers.push_back(std::vector{a});
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QCOMPARE(form_->Label1->text(), summary(1, 1));
        QVERIFY(form_->Label1->text().contains(QString::fromUtf8("\nФайлы .TRV в папке: ")));
        QCOMPARE(form_->Label1->toolTip(), dir_.path());

        // Two recordings in two folders: a count of folders instead of a path, and both paths in
        // the tooltip, one per line.
        dialogs_.openAnswers.push_back(std::vector{a, b});
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QCOMPARE(form_->Label1->text(),
                 QString::fromUtf8("Конвертировано 2 файлов из 2\nФайлы .TRV — рядом с записями (папок: 2)"));
        QCOMPARE(form_->Label1->toolTip(), dir_.path() + '\n' + dir_.filePath("other"));
        // The status line holds both lines.
        QVERIFY(form_->Label1->fontMetrics().lineSpacing() * 2 <= form_->Label1->contentsRect().height());

        // Nothing converted: nowhere to tell.
        dialogs_.openAnswers.push_back(std::vector{path("none.wav").toStdString()});
        box_.answers = {IDIGNORE};
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QCOMPARE(form_->Label1->text(), summary(0, 1));
        // No conversion, no folder, so the tooltip stays empty.
        QVERIFY(form_->Label1->toolTip().isEmpty());
    }

    void radioButtonsChooseTheEncoding_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("encoding");
        // Each row names a radio button and the encoding the voice file's header must carry.
        QTest::newRow("adpcm") << "RadioButton1" << int(voice::VoiceEncoding::Adpcm4);
        QTest::newRow("pcm8") << "RadioButton2" << int(voice::VoiceEncoding::Pcm8);
        QTest::newRow("pcm16") << "RadioButton3" << int(voice::VoiceEncoding::Pcm16);
    }
    void radioButtonsChooseTheEncoding() {
        QFETCH(QString, button);
        QFETCH(int, encoding);
        form_->findChild<QRadioButton*>(button)->click();
        dialogs_.openAnswers.push_back(std::vector{write("owl.wav", wavBytes({0, 1000, -1000}))});
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        // The voice file is read back and its header checked.
        const auto voice = voice::ReadVoiceFile(path("owl.TRV").toStdString());
        QVERIFY(voice);
        QCOMPARE(int(voice->header.encoding), encoding);
        // Three samples in give two in the voice file, as the first one is dropped.
        QCOMPARE(voice->header.sampleCount, 2);
        QCOMPARE(form_->Label1->text(), summary(1, 1));
    }

    void gateSettingsAreReadOnlyWhenOn_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QString>("delay");
        // An empty error means the fields pass and the dialog opens.
        QTest::addColumn<QString>("error");  // empty: the dialog opens
        QTest::addColumn<int>("silenced");   // samples the gate zeroed
        // With the gate off, garbage in the fields is never read and the converter gets 0 for
        // both.
        QTest::newRow("off, garbage ignored") << false << "abc" << "" << "" << 0;
        // 30 quiet samples of 5 with threshold 127 and delay 20: 10 of them come out as zero.
        QTest::newRow("on, defaults") << true << "127" << "20" << "" << 10;
        // The threshold is checked first, so only its message shows though both fields are bad.
        QTest::newRow("on, bad threshold") << true << "12x" << "zz" << "В поле «Порог» нужно целое число" << 0;
        QTest::newRow("on, empty delay") << true << "127" << "" << "В поле «Задержка» нужно целое число" << 0;
        // A lone "-" passes the field's typing but is not a whole number.
        QTest::newRow("on, lone sign") << true << "-" << "20" << "В поле «Порог» нужно целое число" << 0;
    }
    void gateSettingsAreReadOnlyWhenOn() {
        QFETCH(bool, on);
        QFETCH(QString, threshold);
        QFETCH(QString, delay);
        QFETCH(QString, error);
        QFETCH(int, silenced);
        // The fields are set directly, without typing, so their checks apply only when the batch
        // starts.
        form_->CheckBox1->setChecked(on);
        form_->Edit1->setText(threshold);
        form_->Edit2->setText(delay);
        // 30 quiet samples after the dropped first one.
        dialogs_.openAnswers.push_back(std::vector{write("wind.wav", wavBytes(std::vector<int16_t>(31, 5)))});

        QTest::mouseClick(form_->Button1, Qt::LeftButton);

        if (!error.isEmpty()) {
            // A refused field stops the press before the dialog opens.
            QVERIFY(dialogs_.shown.empty());
            QCOMPARE(box_.shown.size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(box_.shown[0].text), error);
            // An error box takes the window's caption, not a recording's problem.
            QCOMPARE(box_.shown[0].caption, std::string("Конвертор Wav->Trv"));
            QCOMPARE(box_.shown[0].icon, platform::Icon::Error);
            QVERIFY(form_->Label1->text().isEmpty());
            expectBatchControlsEnabled(true);
            return;
        }
        QCOMPARE(dialogs_.shown.size(), std::size_t(1));
        QVERIFY(box_.shown.empty());
        // The values the converter was given for this batch, 0 when the gate is off.
        QCOMPARE(form_->wavConverter().NoiseGateThreshold, on ? 127 : 0);
        QCOMPARE(form_->wavConverter().NoiseGateDelay, on ? 20 : 0);
        const auto voice = voice::ReadVoiceFile(path("wind.TRV").toStdString());
        QVERIFY(voice);
        // 30 samples at two bytes each, the 16-bit encoding being the default.
        QCOMPARE(voice->data.size(), std::size_t(60));
        int zeros = 0;
        for (std::size_t i = 0; i < voice->data.size(); i += 2)
            zeros += voice->data[i] == 0 && voice->data[i + 1] == 0;
        QCOMPARE(zeros, silenced);
    }

    void anyFormatBoxTakesOtherRecordings() {
        // Off at start, below the encodings; the window keeps its size.
        QCOMPARE(form_->AnyFormatBox->text(), QString::fromUtf8("&Любой формат"));
        QCOMPARE(form_->NormalizeBox->text(), QString::fromUtf8("&Нормализовать"));
        QCOMPARE(form_->AnyFormatBox->parentWidget(), form_.get());
        // The box sits below the encodings frame and above the status line.
        QVERIFY(form_->AnyFormatBox->geometry().top() >= form_->RadioGroup1->geometry().bottom());
        QVERIFY(form_->AnyFormatBox->geometry().bottom() < form_->Label1->geometry().top());
        QVERIFY(!form_->NormalizeBox->geometry().intersects(form_->AnyFormatBox->geometry()));
        QVERIFY(form_->rect().contains(form_->NormalizeBox->geometry()));
        QVERIFY(!form_->AnyFormatBox->isChecked());
        QVERIFY(!form_->NormalizeBox->isChecked());
        // Normalizing only makes sense with any format, so its box starts locked.
        QVERIFY(!form_->NormalizeBox->isEnabled());
        QCOMPARE(form_->size(), QSize(361, 225));

        // A stereo recording at 44.1 kHz is refused as ever...
        QByteArray stereo = wavBytes({1000, 3000, -50, -70});
        // Two channels at offset 22, then 44100 Hz at offset 24, written little-endian.
        stereo[22] = 2;
        qToLittleEndian<uint32_t>(44100, stereo.data() + 24);
        const std::string owl = write("owl.wav", stereo);
        dialogs_.openAnswers.push_back(std::vector{owl});
        box_.answers = {IDIGNORE};
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        // Refused with the format problem; the normalize and any-format boxes are left alone.
        QCOMPARE(box_.shown.size(), std::size_t(1));
        QCOMPARE(box_.shown[0].caption, "Неверный формат файла");
        QVERIFY(!converted("owl"));

        // ...and taken with the box checked; the dialog offers every audio
        // type, and the normalize box comes alive.
        QTest::mouseClick(form_->AnyFormatBox, Qt::LeftButton);
        QVERIFY(form_->NormalizeBox->isEnabled());
        QTest::mouseClick(form_->NormalizeBox, Qt::LeftButton);
        dialogs_.openAnswers.push_back(std::vector{owl});
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        // Still the one box from before: this time the recording converts without a question.
        QCOMPARE(box_.shown.size(), std::size_t(1));
        // The filter the dialog got lists each of these audio types.
        for (const char* type : {"*.wav", "*.mp3", "*.flac", "*.ogg", "*.opus", "*.aiff"})
            QVERIFY2(dialogs_.shown.back().filter.find(type) != std::string::npos, type);
        // The converter was handed both settings for this batch.
        QVERIFY(form_->wavConverter().AnyInput.enabled);
        QVERIFY(form_->wavConverter().AnyInput.normalize);
        const auto voice = voice::ReadVoiceFile(path("owl.TRV").toStdString());
        QVERIFY(voice);
        // Two stereo frames at 44.1 kHz: about one sample at 22050 Hz.
        QVERIFY(voice->header.sampleCount >= 1 && voice->header.sampleCount <= 3);
        QCOMPARE(form_->Label1->text(), summary(1, 1));

        // Unchecked again: the WAV filter, no normalizing.
        QTest::mouseClick(form_->AnyFormatBox, Qt::LeftButton);
        // Unchecking locks normalizing again and restores the WAV-only filter.
        QVERIFY(!form_->NormalizeBox->isEnabled());
        QCOMPARE(form_->OpenDialog1.filter, "wav|*.wav");
        // A cancelled dialog is enough for the settings to be handed over; both are off.
        dialogs_.openAnswers.push_back(std::nullopt);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(!form_->wavConverter().AnyInput.enabled);
        QVERIFY(!form_->wavConverter().AnyInput.normalize);
    }

    // `sndconv --window a.wav b.mp3`, as the file manager opens recordings:
    // they wait, named in the status line, and nothing is written until
    // "Конвертировать" (Enter) is pressed, with the settings the user chose
    // meanwhile. Each recording goes its own way: a device WAV exactly as
    // the command line converts it, the MP3 as "Любой формат" would, and
    // the box stays as the user left it.
    void openedRecordingsWaitForConvert() {
        const QString mp3 = path("b.mp3");
        // The MP3 is made at run time: 0.2 s of a 440 Hz sine, written in one command.
        if (std::system(("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=0.2 '" +
                         mp3.toStdString() + "'").c_str()) != 0)
            QFAIL("ffmpeg makes the MP3 (scripts/install-deps.sh installs it)");
        std::vector<int16_t> tone;
        // 4001 samples of a repeating ramp from -2000 to 1999, so the ADPCM encoder has something
        // other than silence to encode.
        for (int i = 0; i < 4001; ++i) tone.push_back(int16_t((i * 37) % 4000 - 2000));
        const std::string a = write("a.wav", wavBytes(tone));
        // The program name and "--window" are dropped; the two paths are kept in order.
        const auto files = converter::WindowFilesToOpen(
            {"sndconv", "--window", QString::fromStdString(a), mp3});
        QCOMPARE(files, (std::vector<std::string>{a, mp3.toStdString()}));

        form_->OpenFiles(files);
        // The status line names each waiting file without its folder.
        QCOMPARE(form_->Label1->text(), QString::fromUtf8("Ждут конвертирования: 2 файла — a.wav, b.mp3"));
        QVERIFY(form_->ConvertButton->isVisible());
        QCOMPARE(form_->ConvertButton->text(), QString::fromUtf8("К&онвертировать"));
        QVERIFY(form_->rect().contains(form_->ConvertButton->geometry()));
        QVERIFY(!form_->ConvertButton->geometry().intersects(form_->Button1->geometry()));
        // Focus moves to the convert button so Enter starts the batch.
        QCOMPARE(QApplication::focusWidget(), form_->ConvertButton);
        QVERIFY(!converted("a") && !converted("b"));
        // The window as the user finds it, for the documentation
        // (scripts/screenshots.d/converter_batch.sh).
        if (const QString shots = qEnvironmentVariable("CONVERTER_SCREENSHOT_DIR"); !shots.isEmpty())
            form_->grab().save(shots + "/converter-waiting.png");

        // The user picks ADPCM first; the window waits on.
        form_->RadioButton1->click();
        // Changing the encoding and waiting a moment converts nothing.
        QTest::qWait(50);
        QVERIFY(!converted("a") && !converted("b"));
        // Enter pressed on a radio button starts the conversion with ADPCM, the encoding just
        // chosen.
        QTest::keyClick(form_->RadioButton1, Qt::Key_Return);

        QVERIFY(converted("a") && converted("b"));
        QVERIFY(box_.shown.empty());
        // Converting the MP3 leaves the any-format box unchecked.
        QVERIFY(!form_->AnyFormatBox->isChecked());
        QVERIFY(!form_->ConvertButton->isVisible());
        QVERIFY(form_->waitingFiles().empty());
        QCOMPARE(form_->Label1->text(), summary(2, 2));
        // Focus goes back to the files button after the batch.
        QCOMPARE(QApplication::focusWidget(), form_->Button1);

        // The same recording on the command line, beside a copy.
        QTemporaryDir other;
        // The copy stands in another folder so the command line's .TRV does not overwrite the
        // window's.
        const QString copy = other.filePath("a.wav");
        QVERIFY(QFile::copy(path("a.wav"), copy));
        std::ostringstream out, err;
        // The command line converts with the same encoding and must succeed.
        QCOMPARE(converter::RunConverterCli({"--encoding", "adpcm4", copy.toStdString()}, out, err), 0);
        QFile mine(path("a.TRV")), cli(other.filePath("a.TRV"));
        QVERIFY(mine.open(QIODevice::ReadOnly) && cli.open(QIODevice::ReadOnly));
        // The window and the command line write the same bytes.
        QCOMPARE(mine.readAll(), cli.readAll());
        // 4001 samples in, 4000 out, the first one dropped.
        QCOMPARE(voice::ReadVoiceFile(path("a.TRV").toStdString())->header.sampleCount, 4000);
        // 0.2 s at 22050 Hz is about 4410 samples, more than 4000.
        QVERIFY(voice::ReadVoiceFile(path("b.TRV").toStdString())->header.sampleCount > 4000);
    }

    // Many waiting files: as many names as the status line holds, then "…";
    // every path in its tooltip. Closing the window converts nothing.
    void manyOpenedRecordingsAreNamedAsFarAsTheyFit() {
        std::vector<std::string> files;
        // 21 valid recordings with Cyrillic names.
        for (int i = 0; i < 21; ++i) files.push_back(write(QString::fromUtf8("сова%1.wav").arg(i), wavBytes({1, 2})));
        form_->OpenFiles(files);
        const QString text = form_->Label1->text();
        // "21 файл" uses the singular form that Russian takes after 21.
        QVERIFY2(text.startsWith(QString::fromUtf8("Ждут конвертирования: 21 файл — сова0.wav, сова1.wav")),
                 qPrintable(text));
        // Names that do not fit are replaced by "…" after the last comma.
        QVERIFY2(text.endsWith(QString::fromUtf8(", …")), qPrintable(text));
        // The label's text needs no more height than the label has at its width.
        QVERIFY(form_->Label1->heightForWidth(form_->Label1->width()) <= form_->Label1->height());
        // The tooltip lists one path per line, all 21.
        QCOMPARE(form_->Label1->toolTip().split('\n').size(), 21);
        // Closing the window while files wait must not convert them.
        form_->close();
        for (int i = 0; i < 21; ++i) QVERIFY(!converted(QString::fromUtf8("сова%1").arg(i)));
    }

    // "Лучшее качество" lives only while "АДИКМ-4бит" is chosen; "Выровнять
    // громкость" brings its target field alive. Both off at start, both in
    // the row above the status line; the window keeps its size.
    void qualityAndLoudnessBoxes() {
        QCOMPARE(form_->QualityBox->text(), QString::fromUtf8("Лучшее &качество"));
        QCOMPARE(form_->LoudnessBox->text(), QString::fromUtf8("Выровнять &громкость"));
        // The loudness target starts at -16 and is limited to -30..-6.
        QCOMPARE(form_->LoudnessEdit->value(), -16);
        QCOMPARE(form_->LoudnessEdit->minimum(), -30);
        QCOMPARE(form_->LoudnessEdit->maximum(), -6);
        QList<QWidget*> row = {form_->QualityBox, form_->LoudnessBox, form_->LoudnessEdit};
        for (QWidget* w : row) {
            QCOMPARE(w->parentWidget(), form_.get());
            // Each of the three sits below the any-format box and above the status line, inside
            // the window and apart from the other two.
            QVERIFY(w->geometry().top() > form_->AnyFormatBox->geometry().bottom());
            QVERIFY(w->geometry().bottom() < form_->Label1->geometry().top());
            QVERIFY(form_->rect().contains(w->geometry()));
            for (QWidget* other : row)
                if (other != w) QVERIFY(!w->geometry().intersects(other->geometry()));
        }
        for (QCheckBox* box : {form_->QualityBox, form_->LoudnessBox}) {
            const int needed = QFontMetrics(box->font()).size(Qt::TextShowMnemonic, box->text()).width();
            // Each box must be wide enough for its text plus 18 pixels.
            QVERIFY2(needed + 18 <= box->width(), qPrintable(box->text()));
        }
        QCOMPARE(form_->size(), QSize(361, 225));
        // Quality starts off and locked, since 16-bit PCM is chosen; loudness starts off but
        // usable, with its field locked.
        QVERIFY(!form_->QualityBox->isChecked() && !form_->QualityBox->isEnabled());
        QVERIFY(!form_->LoudnessBox->isChecked() && form_->LoudnessBox->isEnabled());
        QVERIFY(!form_->LoudnessEdit->isEnabled());

        const struct {
            QRadioButton* encoding;
            bool qualityEnabled;
        } encodings[] = {{form_->RadioButton1, true}, {form_->RadioButton2, false},
                         {form_->RadioButton3, false}, {form_->RadioButton1, true}};
        for (const auto& e : encodings) {
            QTest::mouseClick(e.encoding, Qt::LeftButton);
            QCOMPARE(form_->QualityBox->isEnabled(), e.qualityEnabled);
        }
        // The loudness box unlocks and locks its field on each click.
        QTest::mouseClick(form_->LoudnessBox, Qt::LeftButton);
        QVERIFY(form_->LoudnessEdit->isEnabled());
        QTest::mouseClick(form_->LoudnessBox, Qt::LeftButton);
        QVERIFY(!form_->LoudnessEdit->isEnabled());

        // What a batch takes from them: the quality only where the box is
        // alive, the target only with its box checked.
        std::vector<int16_t> tone(4000);
        // A 2000-amplitude sine, 0.2 radians per sample, so the converter gets real sound to
        // encode.
        for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(2000 * std::sin(double(i) * 0.2));
        const std::string wav = write("tone.wav", wavBytes(tone));
        // One batch of the tone, which must convert with no box.
        const auto batch = [&] {
            dialogs_.openAnswers.push_back(std::vector{wav});
            QTest::mouseClick(form_->Button1, Qt::LeftButton);
            QCOMPARE(form_->Label1->text(), summary(1, 1));
        };
        // The quality box is checked while ADPCM is chosen, so the batch uses high quality and no
        // loudness target.
        QTest::mouseClick(form_->QualityBox, Qt::LeftButton);
        batch();
        QVERIFY(form_->wavConverter().Quality == converter::EncoderQuality::High);
        QVERIFY(!form_->wavConverter().AnyInput.loudness);
        // PCM-8 locks the quality box, which stays checked; the batch falls back to standard
        // quality.
        QTest::mouseClick(form_->RadioButton2, Qt::LeftButton);  // checked, but not alive
        QTest::mouseClick(form_->LoudnessBox, Qt::LeftButton);
        // The target reaches the converter only because its box is checked.
        form_->LoudnessEdit->setValue(-23);
        batch();
        QVERIFY(form_->wavConverter().Quality == converter::EncoderQuality::Standard);
        // The optional target holds -23.
        QCOMPARE(form_->wavConverter().AnyInput.loudness.value_or(0), -23.0);
        QVERIFY(box_.shown.empty());
    }
};

// QTEST_MAIN makes the application, which the window needs, and runs every test slot of the class
// in turn.
QTEST_MAIN(ConverterFormTest)
#include "converter_window_test.moc"
