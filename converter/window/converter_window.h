#pragma once
// The converter's window: pick the encoding and the noise gate, press
// "Файлы Wav", choose recordings, read how many became voice files.
// Recordings the desktop opens with the converter wait in the window until
// the user presses "Конвертировать".
#include <QWidget>
#include <string>
#include <vector>

#include "converter/core/batch.h"
#include "converter/core/wav_converter.h"
#include "converter/window/recording_problem_box.h"
#include "platform/jobs/job_runner.h"
#include "platform/ui/error_display.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_job_runner.h"

namespace converter {
// The window's caption, also the title of its error boxes and of boxes
// without a caption.
inline constexpr const char* kConverterTitle = "Конвертор Wav->Trv";
}  // namespace converter

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QShortcut;
class QSpinBox;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // `box` shows the conversion prompts and the errors, `dialogs` asks for
    // the recordings; both must outlive the window.
    TForm1(platform::MessageBox& box, platform::FileDialogs& dialogs, QWidget* parent = nullptr);

    QGroupBox* RadioGroup1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    platform::FileDialogOptions OpenDialog1;
    QPushButton* Button1;
    QLabel* Label1;
    QGroupBox* GroupBox1;
    QCheckBox* CheckBox1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLabel* Label2;
    QLabel* Label3;
    // Recordings of any format (off at start) and, with it, normalizing.
    QCheckBox* AnyFormatBox;
    QCheckBox* NormalizeBox;
    // The best sound for ADPCM, searched (off at start; only for
    // "АДИКМ-4бит"), and one loudness for the set (off at start) with its
    // target in LUFS.
    QCheckBox* QualityBox;
    QCheckBox* LoudnessBox;
    QSpinBox* LoudnessEdit;
    // Files done of the batch, beside the status line.
    QProgressBar* ProgressBar1;
    // Under the bar while a batch runs: stops it as Esc does.
    QPushButton* CancelButton;
    // Shown while recordings opened from outside wait: converts them.
    QPushButton* ConvertButton;
    // Workers a batch runs on; one per core unless set.
    int batchJobs;

    // The batch run. A gate field left empty (or a lone sign) is named in a
    // box before the dialog opens; nothing else but whole numbers can be typed.
    // The batch runs off the window's thread: the window keeps painting, its
    // questions come in order, and Esc stops it as "Прервать" does.
    void Button1Click();
    void CheckBox1Click();
    void AnyFormatBoxClick();
    void EncodingClick();
    void LoudnessBoxClick();

    // Recordings opened from outside (the file manager's "Open with", a
    // double-click): they wait, named in the status line, and nothing is
    // converted until "Конвертировать" (or Enter) is pressed, so the user
    // can choose the encoding and the gate first, or close the window.
    void OpenFiles(const std::vector<std::string>& files);
    const std::vector<std::string>& waitingFiles() const { return waiting_; }
    // Converts the waiting recordings with the window's settings, each the
    // way it needs: a WAV as the device's recordings are through the plain
    // path, anything else as "Любой формат" would, the box left as it is.
    void ConvertButtonClick();

    // The encoding the radio buttons select.
    voice::VoiceEncoding selectedEncoding() const;
    // Holds the gate settings of the last click.
    const converter::WavConverter& wavConverter() const { return converter_; }

protected:
    // Tab walks every control in the order they stand, each radio button too
    // (Qt alone stops on the checked one only).
    bool focusNextPrevChild(bool next) override;

private:
    void setBatchControlsEnabled(bool enabled);
    // Names a screen reader gives the controls whose text does not say it.
    void setAccessibleNames();
    // Takes the gate and format settings into the converter; false after
    // naming a gate field that holds no number.
    bool takeSettings();
    void runBatch(const std::vector<std::string>& files);
    // The line under the summary: the folder the voice files went into.
    QString whereTheVoicesWent(const converter::BatchResult& result);
    void showWaiting();

    std::vector<std::string> waiting_;
    // Enter and the keypad's Enter, alive while recordings wait.
    std::vector<QShortcut*> enterKeys_;

    platform::FileDialogs& dialogs_;
    platform::MessageBox& box_;
    platform::ErrorDisplay errors_;
    platform::WindowJobRunner runner_;
    // The conversion's questions, asked from the batch, shown on the window.
    platform::JobMessageBox batchBox_;
    // The problem in the body as well as in the title, with its hint.
    converter::RecordingProblemBox problemBox_;
    converter::WavConverter converter_;
};
