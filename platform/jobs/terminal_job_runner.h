#pragma once
// The terminal's face of a long job: the jobs run on threads of their own
// while the program's thread shows their progress line, and Ctrl+C, SIGTERM
// (a stopped service) or SIGHUP (a closed terminal) ask every job to stop, so
// that each cleans up after itself and reports, instead of the program
// ending halfway.
#include <chrono>
#include <csignal>
#include <functional>
#include <vector>

#include "platform/jobs/job_runner.h"

namespace platform {

class TerminalJobRunner : public JobRunner {
public:
    using Show = std::function<void(const std::vector<const JobProgress*>&)>;

    // The signals are caught from here on: a Ctrl+C while the program still
    // asks its questions stops the jobs before they start.
    explicit TerminalJobRunner(std::chrono::milliseconds interval = std::chrono::milliseconds(250));
    // Gives the signals back to their former handlers.
    ~TerminalJobRunner() override;
    TerminalJobRunner(const TerminalJobRunner&) = delete;
    TerminalJobRunner& operator=(const TerminalJobRunner&) = delete;

    // Called on the program's thread every interval while jobs run and once
    // after they have ended, with the progress of each job in the order
    // given.
    Show show;

    struct Job {
        JobProgress* progress;
        std::function<void()> run;
    };
    // Runs every job at once and returns when all have ended.
    void runAll(const std::vector<Job>& jobs);
    void run(JobProgress& progress, const std::function<void()>& job) override { runAll({{&progress, job}}); }
    int ask(const std::function<int()>& question) override;
    void post(std::function<void()> task) override;

    // The signal that asked the jobs to stop; 0 while none came.
    static int signalled();
    // Gives the signals back and, when one came, raises it again, so that
    // the shell sees how the program ended.
    void endIfSignalled();

private:
    void restore();

    std::chrono::milliseconds interval_;
    JobThreads* threads_ = nullptr;
    struct sigaction previous_[3] {};
    bool restored_ = false;
};

}  // namespace platform
