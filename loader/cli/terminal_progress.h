#pragma once
// What the terminal shows of a long job while the terminal runner runs it
// (platform/jobs/terminal_job_runner.h): one line on stderr, rewritten in place,
// with percent, speed and time left, as long as a person watches.
#include <ostream>
#include <string>
#include <vector>

#include "platform/jobs/terminal_job_runner.h"

namespace loader::cli {

// "<label> 42% 12.3 MB/s  осталось 0:07" for a job counting bytes (`sndload
// read`, `sndload extract`); the line ends once the job has.
class TerminalProgress {
public:
    TerminalProgress(std::ostream& err, bool show, std::string label);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // For the runner: shows the line of the one job.
    platform::TerminalJobRunner::Show shower();

private:
    void show(const platform::JobProgress& progress);

    std::ostream& err_;
    bool show_;
    std::string label_;
    bool shown_ = false;
};

// "m:ss"
std::string ClockText(double seconds);

}  // namespace loader::cli
