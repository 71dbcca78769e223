#pragma once
// Long jobs: copying an image onto a card, reading one back, taking voices
// out, converting a batch of recordings. A job runs on a thread of its own
// and tells how far it has come through atomic counters; whoever started it
// shows that (the window's bar, the terminal's line) and turns the user's
// Esc or Ctrl+C into a cancel the job reads between its steps. What the job
// shows or asks the user goes back to the thread that started it, in the
// order the job asked.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/jobs/cancel_token.h"
#include "platform/ui/message_box.h"

namespace platform {

// How far a job has come and whether it is asked to stop: written by the
// job's thread, read by the thread that shows it. A job may run its bar more
// than once (a copy, then its check): each run is a phase.
class JobProgress {
public:
    virtual ~JobProgress() = default;
    virtual void startPhase(int phase);
    virtual void setProgressMax(uint64_t max) { max_.store(max, std::memory_order_relaxed); }
    virtual void setProgress(uint64_t position) { position_.store(position, std::memory_order_relaxed); }
    virtual bool cancelRequested() { return cancel_.cancelled(); }

    // Back to the start, for the next job of a progress that serves many.
    void reset();
    // From any thread: the user asked the job to stop.
    void cancel() { cancel_.cancel(); }
    const CancelToken& cancelToken() const { return cancel_; }

    uint64_t progressMax() const { return max_.load(std::memory_order_relaxed); }
    uint64_t progress() const { return position_.load(std::memory_order_relaxed); }
    int phase() const { return phase_.load(std::memory_order_relaxed); }
    // Seconds since the phase began.
    double phaseSeconds() const;

private:
    static int64_t nowNs();

    std::atomic<uint64_t> max_{0};
    std::atomic<uint64_t> position_{0};
    std::atomic<int> phase_{0};
    std::atomic<int64_t> phaseStartNs_{nowNs()};
    CancelToken cancel_;
};

// Runs long jobs for whoever started them.
class JobRunner {
public:
    virtual ~JobRunner() = default;
    // Runs job to its end, its counters and cancel in progress; returns once
    // it has ended. An exception the job throws comes out here.
    virtual void run(JobProgress& progress, const std::function<void()>& job) = 0;
    // From the job: runs question on the thread that started it, after
    // everything handed over before, and returns its answer (a message box).
    virtual int ask(const std::function<int()>& question) { return question(); }
    // From the job: runs task on that thread in the same order, without
    // waiting for it (a status line).
    virtual void post(std::function<void()> task) { task(); }
};

// Runs the job where it is called; nothing goes on meanwhile.
class InPlaceJobRunner : public JobRunner {
public:
    void run(JobProgress&, const std::function<void()>& job) override { job(); }
};

// A message box shown through a runner: a box a job asks for from its own
// thread appears on the thread that started the job, in order.
class JobMessageBox : public MessageBox {
public:
    JobMessageBox(MessageBox& box, JobRunner& runner) : box_(box), runner_(runner) {}
    int show(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) override {
        return runner_.ask([&] { return box_.show(text, caption, buttons, icon); });
    }
    int confirmOverwrite(const std::string& text, const std::string& caption, Buttons buttons,
                         Icon icon) override {
        return runner_.ask([&] { return box_.confirmOverwrite(text, caption, buttons, icon); });
    }

private:
    MessageBox& box_;
    JobRunner& runner_;
};

// What both faces share: jobs on threads of their own, and the tasks they
// hand to the thread that started them (the owner).
class JobThreads {
public:
    // wake is called, from any thread, when the owner has something to do:
    // a task handed over or a job ended.
    explicit JobThreads(std::function<void()> wake = {});
    // Waits for every job.
    ~JobThreads();
    JobThreads(const JobThreads&) = delete;
    JobThreads& operator=(const JobThreads&) = delete;

    void start(const std::function<void()>& job);
    bool allDone() const { return running_.load() == 0; }
    bool onOwnerThread() const { return std::this_thread::get_id() == owner_; }

    void post(std::function<void()> task);
    int ask(const std::function<int()>& question);
    // On the owner's thread: runs what was handed over, in order. A task
    // that waits in a nested event loop (a modal box) holds back the tasks
    // after it; a call from within that loop returns at once.
    void runTasks();
    // On the owner's thread: waits until something is handed over, a job
    // ends, or timeout passes.
    void wait(std::chrono::milliseconds timeout);
    // On the owner's thread: waits for every job while still running what
    // they hand over, then rethrows the first exception a job threw.
    void finish();

private:
    std::thread::id owner_ = std::this_thread::get_id();
    std::function<void()> wake_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool runningTasks_ = false;
    std::atomic<int> running_{0};
    std::vector<std::thread> threads_;
    std::exception_ptr error_;
};

}  // namespace platform
