// The window's face of the long-job runner: the window paints while the job
// runs, Esc and closing the window stop it, the boxes the job asks for come
// on the window's thread in order.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <stdexcept>
#include <thread>

#include "platform/tests/test_application.h"
#include "platform/ui/window_job_runner.h"

namespace platform {
namespace {

using testing::testApplication;

// Polls the flag every 5 ms, at most 2000 times (about 10 s), so a job whose runner never cancels
// still ends and the test fails instead of hanging.
void untilCancelled(JobProgress& progress) {
    for (int i = 0; i < 2000 && !progress.cancelRequested(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Each test starts with the window shown, exposed and active and the label focused, so the key
// clicks sent to the label reach a window that has the focus.
class WindowJobRunnerTest : public ::testing::Test {
protected:
    WindowJobRunnerTest() {
        label = new QLabel(&window);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        window.activateWindow();
        label->setFocus();
    }
    // Members are built in declaration order, so this comma expression creates the application
    // object before `window`, which cannot be built without one; it must stay above `window`.
    bool appMade = (testApplication(), true);
    QWidget window;
    QLabel* label;
    // Declared after `window`, which it is given, so the window already exists when the runner is
    // built.
    WindowJobRunner runner{window, std::chrono::milliseconds(10)};
};

TEST_F(WindowJobRunnerTest, TheWindowPaintsWhileTheJobRunsOffItsThread) {
    const auto windowThread = std::this_thread::get_id();
    std::thread::id jobThread;
    int paints = 0;
    uint64_t lastPainted = 0;
    runner.paint = [&](const JobProgress& p) {
        ++paints;
        lastPainted = p.progress();
        EXPECT_EQ(std::this_thread::get_id(), windowThread);
    };
    JobProgress progress;
    // The checks below show that run() returns only once the job has ended and the runner is no
    // longer running.
    runner.run(progress, [&] {
        jobThread = std::this_thread::get_id();
        progress.setProgressMax(3);
        for (uint64_t i = 1; i <= 3; ++i) {
            progress.setProgress(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
    });
    EXPECT_NE(jobThread, windowThread);
    // The job lasts about 180 ms (three steps of 60 ms), so several paints fall within it, and the
    // last one already shows progress 3.
    EXPECT_GE(paints, 4);
    EXPECT_EQ(lastPainted, 3u);
    EXPECT_FALSE(runner.running());
}

TEST_F(WindowJobRunnerTest, EscInTheWindowStopsTheJob) {
    JobProgress progress;
    bool stopped = false;
    // The timer fires on the window's thread, so the Esc click arrives only if run() keeps the
    // window's event loop going.
    QTimer::singleShot(50, label, [&] { QTest::keyClick(label, Qt::Key_Escape); });
    runner.run(progress, [&] {
        untilCancelled(progress);
        // Tells a loop that ended by cancellation from one that ran out its 10 s.
        stopped = progress.cancelRequested();
    });
    EXPECT_TRUE(stopped);
}

TEST_F(WindowJobRunnerTest, TheWindowsOwnCancelFlagStopsTheJob) {
    bool flag = false;
    runner.cancelAsked = [&] { return flag; };
    JobProgress progress;
    // Nothing but the flag set 50 ms in can stop the job here, so cancellation must come from the
    // runner asking cancelAsked.
    QTimer::singleShot(50, &window, [&] { flag = true; });
    runner.run(progress, [&] { untilCancelled(progress); });
    EXPECT_TRUE(progress.cancelRequested());
}

TEST_F(WindowJobRunnerTest, ClosingTheWindowStopsTheJobAndClosesOnceItEnded) {
    JobProgress progress;
    bool visibleAtTheEnd = false;
    QTimer::singleShot(50, &window, [&] { window.close(); });
    runner.run(progress, [&] {
        untilCancelled(progress);
        // Set only after the cancelled job went on to its end, so together with the check that the
        // window is hidden it shows the close waited for the job.
        visibleAtTheEnd = true;
    });
    EXPECT_TRUE(progress.cancelRequested());
    EXPECT_TRUE(visibleAtTheEnd);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowJobRunnerTest, AWindowThatRefusesToCloseKeepsItsJob) {
    // The close 30 ms into a 120 ms job must then leave the job uncancelled.
    runner.closeStopsJob = false;
    JobProgress progress;
    QTimer::singleShot(30, &window, [&] { window.close(); });
    runner.run(progress, [&] { std::this_thread::sleep_for(std::chrono::milliseconds(120)); });
    EXPECT_FALSE(progress.cancelRequested());
}

TEST_F(WindowJobRunnerTest, BoxesAndStatusLinesComeOnTheWindowsThreadInOrder) {
    testing::ScriptedMessageBox box;
    box.answers = {IDRETRY, IDABORT};
    JobMessageBox asked(box, runner);
    QStringList atEachBox;
    // Records the label's text as each box appears, which proves the setText posted before a box
    // ran before that box was shown.
    box.onShow = [&](const testing::ShownBox&) { atEachBox << label->text(); };
    JobProgress progress;
    std::vector<int> answers;
    runner.run(progress, [&] {
        for (const char* file : {"a.wav", "b.wav"}) {
            // `file` is captured by value because the loop moves on before the posted call runs.
            runner.post([&, file] { label->setText(file); });
            answers.push_back(asked.show(file, "Не Wav-файл", Buttons::AbortRetryIgnore, Icon::Error));
        }
        runner.post([&] { label->setText("done"); });
    });
    EXPECT_EQ(atEachBox, (QStringList{"a.wav", "b.wav"}));
    EXPECT_EQ(answers, (std::vector<int>{IDRETRY, IDABORT}));
    EXPECT_EQ(label->text(), QString("done"));
    // Outside a job the box is asked at once.
    EXPECT_EQ(asked.show("x", "y", Buttons::Ok, Icon::None), IDOK);
}

TEST_F(WindowJobRunnerTest, AnExceptionOfTheJobComesOutOfRun) {
    JobProgress progress;
    // The exception thrown on the job's thread comes out of run() on the window's thread, and the
    // runner is left not running.
    EXPECT_THROW(runner.run(progress, [] { throw std::runtime_error("card gone"); }), std::runtime_error);
    EXPECT_FALSE(runner.running());
}

}  // namespace
}  // namespace platform
