/*
 * Runs jobs side by side for the command line. While the runner lives, a handler only records the
 * signal's number, and runAll's loop turns that record into a cancel of every job while it runs
 * their tasks and draws progress.
 */
#include "platform/jobs/terminal_job_runner.h"

#include <atomic>

#include "platform/files/scope_guard.h"

namespace platform {

namespace {

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
std::atomic<int> caught{0};

}  // namespace

TerminalJobRunner::TerminalJobRunner(std::chrono::milliseconds interval) : interval_(interval) {
    // A signal caught by an earlier runner is forgotten.
    caught = 0;
    struct sigaction action {};
    action.sa_handler = [](int signal) { caught = signal; };
    // No SA_RESTART: a question waiting for its answer on the terminal gets
    // none, and keeps the card.
    ::sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &previous_[i]);
}

TerminalJobRunner::~TerminalJobRunner() { restore(); }

void TerminalJobRunner::restore() {
    if (restored_) return;
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    restored_ = true;
}

int TerminalJobRunner::signalled() { return caught.load(); }

void TerminalJobRunner::endIfSignalled() {
    restore();
    // Handlers go back first, so the raised signal reaches whatever was installed before, or the
    // default action that ends the program.
    if (const int signal = caught.load()) ::raise(signal);
}

void TerminalJobRunner::runAll(const std::vector<Job>& jobs) {
    std::vector<const JobProgress*> shown;
    for (const Job& job : jobs) shown.push_back(job.progress);
    JobThreads threads;
    threads_ = &threads;
    // Cleared on any exit, so ask and post run in place once runAll has returned.
    ScopeGuard forget([&] { threads_ = nullptr; });
    const auto cancelOnSignal = [&] {
        if (caught.load() == 0) return;
        for (const Job& job : jobs) job.progress->cancel();
    };
    cancelOnSignal();
    for (const Job& job : jobs) threads.start(job.run);
    auto next = std::chrono::steady_clock::now();
    while (!threads.allDone()) {
        threads.runTasks();
        cancelOnSignal();
        // next starts at now, so the first line is drawn at once, then at most once per interval.
        if (show && std::chrono::steady_clock::now() >= next) {
            show(shown);
            next = std::chrono::steady_clock::now() + interval_;
        }
        // Short waits: a signal does not wake the wait, and the jobs should
        // hear of it at once.
        threads.wait(std::chrono::milliseconds(20));
    }
    threads.finish();
    if (show) show(shown);
}

int TerminalJobRunner::ask(const std::function<int()>& question) {
    return threads_ ? threads_->ask(question) : question();
}

void TerminalJobRunner::post(std::function<void()> task) {
    if (threads_) threads_->post(std::move(task));
    else task();
}

}  // namespace platform
