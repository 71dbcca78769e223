#pragma once
// A request to stop a long job: set from anywhere (a window's Esc, a signal
// handler, another thread), read by the job between its steps.
#include <atomic>

namespace platform {

class CancelToken {
public:
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    // For the next job, once the last one has ended.
    void reset() { cancelled_.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> cancelled_{false};
};

}  // namespace platform
