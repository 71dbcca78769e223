#pragma once
// The terminal's side of a long job (`sndload read`, `sndload extract`):
// percent, speed and time left on stderr, as `sndload write` shows them, and
// Ctrl+C, SIGTERM or SIGHUP asking the job to stop so that it can clean up
// after itself.
#include <atomic>
#include <chrono>
#include <csignal>
#include <ostream>
#include <string>

#include "loader/job_progress.h"

namespace loader::cli {

class TerminalProgress : public JobProgress {
public:
    // Shows "<label> 42% 12.3 MB/s  осталось 0:07" on err when show (stderr
    // is a terminal); the counts are bytes.
    TerminalProgress(std::ostream& err, bool show, std::string label);
    // Ends the progress line.
    ~TerminalProgress() override;

    void setProgressMax(uint64_t max) override { max_ = max; }
    void setProgress(uint64_t position) override;
    bool cancelRequested() override;

private:
    std::ostream& err_;
    bool show_;
    std::string label_;
    uint64_t max_ = 0;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastShown_{};
};

// While it lives, SIGINT, SIGTERM and SIGHUP ask the running job to stop
// (TerminalProgress::cancelRequested) instead of ending the program at once;
// once the job has cleaned up, the program ends as the signal ends it.
class CancelOnSignals {
public:
    CancelOnSignals();
    ~CancelOnSignals();
    CancelOnSignals(const CancelOnSignals&) = delete;
    CancelOnSignals& operator=(const CancelOnSignals&) = delete;

    static bool requested();
    // Gives the signals back to their former handlers and, when one came,
    // raises it again, so that the shell sees how the program ended.
    void endIfSignalled();

private:
    struct sigaction previous_[3];
    bool restored_ = false;
};

}  // namespace loader::cli
