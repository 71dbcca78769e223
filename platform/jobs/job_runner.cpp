/*
 * Holds a job's progress counters and runs jobs on threads of their own. Jobs hand work back
 * through post() and ask(), and the thread that built JobThreads drains it with runTasks(), wait()
 * and finish().
 */
#include "platform/jobs/job_runner.h"

#include <future>

#include "platform/files/scope_guard.h"

namespace platform {

int64_t JobProgress::nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void JobProgress::startPhase(int phase) {
    position_.store(0, std::memory_order_relaxed);
    phaseStartNs_.store(nowNs(), std::memory_order_relaxed);
    phase_.store(phase, std::memory_order_relaxed);
}

void JobProgress::reset() {
    max_.store(0, std::memory_order_relaxed);
    startPhase(0);
    cancel_.reset();
}

double JobProgress::phaseSeconds() const {
    return double(nowNs() - phaseStartNs_.load(std::memory_order_relaxed)) / 1e9;
}

JobThreads::JobThreads(std::function<void()> wake) : wake_(std::move(wake)) {}

JobThreads::~JobThreads() {
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

void JobThreads::start(const std::function<void()>& job) {
    // Counted before the thread exists, so allDone() is false from the moment start returns.
    ++running_;
    threads_.emplace_back([this, job] {
        try {
            job();
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!error_) error_ = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            // Decremented under the mutex so that wait() cannot miss it between its predicate
            // check and its sleep.
            --running_;
        }
        changed_.notify_all();
        if (wake_) wake_();
    });
}

void JobThreads::post(std::function<void()> task) {
    if (onOwnerThread()) {
        task();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
    if (wake_) wake_();
}

int JobThreads::ask(const std::function<int()>& question) {
    if (onOwnerThread()) return question();
    std::promise<int> answer;
    std::future<int> answered = answer.get_future();
    // The by-reference capture holds because get() blocks until the task has run; an exception the
    // question throws comes back out of get().
    post([&] {
        try {
            answer.set_value(question());
        } catch (...) {
            answer.set_exception(std::current_exception());
        }
    });
    return answered.get();
}

void JobThreads::runTasks() {
    std::unique_lock lock(mutex_);
    // The flag is set and cleared under the mutex, because the done guard is destroyed before
    // lock.
    if (runningTasks_) return;
    runningTasks_ = true;
    ScopeGuard done([&] { runningTasks_ = false; });
    while (!tasks_.empty()) {
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        // The task runs unlocked so jobs can post meanwhile. Relocking on scope exit, even by
        // exception, restores the lock that the loop condition and the done guard expect.
        ScopeGuard relock([&] { lock.lock(); });
        task();
    }
}

void JobThreads::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return !tasks_.empty() || running_.load() == 0; });
}

void JobThreads::finish() {
    while (!allDone()) {
        runTasks();
        wait(std::chrono::milliseconds(50));
    }
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
    // A task posted just before its job ended may still be queued, so the queue is drained again
    // after the joins.
    runTasks();
    std::exception_ptr error;
    {
        std::lock_guard lock(mutex_);
        error = std::exchange(error_, nullptr);
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace platform
