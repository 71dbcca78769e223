/*
 * Draws one line on stderr for the first job the runner passes to the function from shower().
 * show() rewrites that line in place after a carriage return, and the destructor ends it with a
 * newline, but only if something was drawn.
 */
#include "loader/cli/terminal_progress.h"

#include <algorithm>
#include <cstdio>

namespace loader::cli {

std::string ClockText(double seconds) {
    // Rounds to the nearest second, so 59.6 becomes 60 and prints as "1:00".
    const long s = long(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

TerminalProgress::TerminalProgress(std::ostream& err, bool show, std::string label)
    : err_(err), show_(show), label_(std::move(label)) {}

TerminalProgress::~TerminalProgress() {
    if (shown_) err_ << '\n' << std::flush;
}

platform::TerminalJobRunner::Show TerminalProgress::shower() {
    return [this](const std::vector<const platform::JobProgress*>& jobs) {
        if (!jobs.empty()) show(*jobs.front());
    };
}

void TerminalProgress::show(const platform::JobProgress& progress) {
    const uint64_t max = progress.progressMax(), position = progress.progress();
    // A job with no known total draws nothing, which also keeps the division below from using
    // zero.
    if (!show_ || max == 0) return;
    const double f = double(std::min(position, max)) / double(max);
    const double seconds = progress.phaseSeconds();
    char line[160];
    std::snprintf(line, sizeof line, " %d%% %.1f MB/s  ", int(f * 100),
                  seconds > 0 ? double(position) / seconds / 1e6 : 0.0);
    err_ << '\r' << label_ << line;
    // Time left is elapsed × (1 − f) / f, so 10 s at 25% gives 30 s, shown as "0:30"; it is left
    // out below 1%, where the estimate jumps about, and once the job is finished.
    if (f > 0.01 && f < 1) err_ << "осталось " << ClockText(seconds * (1 - f) / f);
    err_ << "\x1b[K" << std::flush;
    shown_ = true;
}

}  // namespace loader::cli
