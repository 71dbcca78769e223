#pragma once
// The window's face of a long job: the job runs off the window's thread, so
// the window keeps painting; Esc in the window, or closing it, asks the job
// to stop; the boxes the job asks for and what it shows appear on the
// window's thread in the order the job asked. The command that started the
// job waits for it, as it would for a job run in place.
#include <QObject>
#include <chrono>
#include <functional>

#include "platform/jobs/job_runner.h"

class QWidget;

namespace platform {

class WindowJobRunner : public QObject, public JobRunner {
public:
    explicit WindowJobRunner(QWidget& window, std::chrono::milliseconds interval = std::chrono::milliseconds(50));
    ~WindowJobRunner() override;

    // Called on the window's thread every interval while a job runs, and
    // once after it has ended.
    std::function<void(const JobProgress&)> paint;
    // Looked at with each paint: true asks the job to stop as Esc does (the
    // window's own cancel flag).
    std::function<bool()> cancelAsked;
    // Closing the window stops the job, and the window closes once the job
    // has ended; otherwise the close is the window's own to refuse.
    bool closeStopsJob = true;

    void run(JobProgress& progress, const std::function<void()>& job) override;
    int ask(const std::function<int()>& question) override;
    void post(std::function<void()> task) override;
    bool running() const { return progress_ != nullptr; }
    // The window's "Отмена": asks the running job to stop, as Esc does.
    void cancel() {
        if (progress_) progress_->cancel();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    std::chrono::milliseconds interval_;
    JobProgress* progress_ = nullptr;
    JobThreads* threads_ = nullptr;
    bool closeAsked_ = false;
};

}  // namespace platform
