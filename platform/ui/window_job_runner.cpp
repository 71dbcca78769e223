#include "platform/ui/window_job_runner.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/files/scope_guard.h"

namespace platform {

WindowJobRunner::WindowJobRunner(QWidget& window, std::chrono::milliseconds interval)
    : window_(window), interval_(interval) {}

WindowJobRunner::~WindowJobRunner() = default;

void WindowJobRunner::run(JobProgress& progress, const std::function<void()>& job) {
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    // A job that hands something over or ends wakes the window at once.
    JobThreads threads([this, waiting] {
        QMetaObject::invokeMethod(this, [this, waiting] {
            if (threads_) threads_->runTasks();
            if (threads_ && threads_->allDone() && waiting) waiting->quit();
        }, Qt::QueuedConnection);
    });
    const auto look = [&] {
        if (cancelAsked && cancelAsked()) progress.cancel();
        threads.runTasks();
        if (paint) paint(progress);
    };
    progress_ = &progress;
    threads_ = &threads;
    closeAsked_ = false;
    {
        qApp->installEventFilter(this);
        ScopeGuard forget([&] {
            qApp->removeEventFilter(this);
            threads_ = nullptr;
            progress_ = nullptr;
        });
        threads.start(job);
        QTimer timer;
        timer.setInterval(int(interval_.count()));
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            look();
            if (threads.allDone()) loop.quit();
        });
        timer.start();
        if (!threads.allDone()) loop.exec();
        // The loop also ends when the application quits: the job is asked to
        // stop then, and what it still asks is answered all the same.
        if (!threads.allDone()) progress.cancel();
        threads.finish();
        look();
    }
    // The window closed while the job ran closes now that it has ended.
    if (std::exchange(closeAsked_, false)) window_.close();
}

int WindowJobRunner::ask(const std::function<int()>& question) {
    return threads_ ? threads_->ask(question) : question();
}

void WindowJobRunner::post(std::function<void()> task) {
    if (threads_) threads_->post(std::move(task));
    else task();
}

bool WindowJobRunner::eventFilter(QObject* watched, QEvent* event) {
    if (!progress_ || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Only the window's own keys: Esc in a box the job asked for answers
    // that box.
    if (event->type() == QEvent::KeyPress && widget->window() == &window_ &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        progress_->cancel();
        return false;
    }
    if (closeStopsJob && event->type() == QEvent::Close && widget == &window_) {
        progress_->cancel();
        closeAsked_ = true;
        event->ignore();
        return true;
    }
    return false;
}

}  // namespace platform
