#include "loader/cli/terminal_progress.h"

#include <algorithm>
#include <cstdio>

namespace loader::cli {

namespace {

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
constexpr auto kShowEvery = std::chrono::milliseconds(250);
std::atomic<int> stopAsked{0};

std::string clock(double seconds) {
    const long s = long(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

TerminalProgress::TerminalProgress(std::ostream& err, bool show, std::string label)
    : err_(err), show_(show), label_(std::move(label)) {}

TerminalProgress::~TerminalProgress() {
    if (shown_) err_ << '\n' << std::flush;
}

void TerminalProgress::setProgress(uint64_t position) {
    if (!show_ || max_ == 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (position < max_ && now - lastShown_ < kShowEvery) return;
    lastShown_ = now;
    const double f = double(std::min(position, max_)) / double(max_);
    const double seconds = std::chrono::duration<double>(now - start_).count();
    char line[160];
    std::snprintf(line, sizeof line, " %d%% %.1f MB/s  ", int(f * 100),
                  seconds > 0 ? double(position) / seconds / 1e6 : 0.0);
    err_ << '\r' << label_ << line;
    if (f > 0.01 && f < 1) err_ << "осталось " << clock(seconds * (1 - f) / f);
    err_ << "\x1b[K" << std::flush;
    shown_ = true;
}

bool TerminalProgress::cancelRequested() { return CancelOnSignals::requested(); }

CancelOnSignals::CancelOnSignals() {
    stopAsked = 0;
    struct sigaction action {};
    action.sa_handler = [](int signal) { stopAsked = signal; };
    ::sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &previous_[i]);
}

CancelOnSignals::~CancelOnSignals() {
    if (!restored_)
        for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
}

void CancelOnSignals::endIfSignalled() {
    for (int i = 0; i < 3 && !restored_; ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    restored_ = true;
    if (const int signal = stopAsked.load()) ::raise(signal);
}

bool CancelOnSignals::requested() { return stopAsked.load() != 0; }

}  // namespace loader::cli
