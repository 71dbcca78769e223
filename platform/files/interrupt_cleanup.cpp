#include "platform/files/interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

// The handler may only touch memory that is never freed or resized: a fixed
// table of path buffers, each published through an atomic flag.
// A parallel batch holds a temporary for every recording in flight: up to
// 64 workers and their queue.
constexpr int kSlots = 256;
char paths[kSlots][PATH_MAX];
std::atomic<bool> used[kSlots];
std::mutex slotLock;  // taken by registration only, never by the handler

void removeAndDie(int signal) {
    for (int i = 0; i < kSlots; ++i) {
        if (used[i].load()) ::unlink(paths[i]);
    }
    // End as the signal would have ended the program, so the shell sees it.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    ::raise(signal);
}

}  // namespace

void InstallInterruptCleanup() {
    struct sigaction action {};
    action.sa_handler = removeAndDie;
    ::sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaddset(&action.sa_mask, signal);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

RemoveOnInterrupt::RemoveOnInterrupt(const std::string& path) {
    if (path.empty() || path.size() >= PATH_MAX) return;
    std::lock_guard lock(slotLock);
    for (int i = 0; i < kSlots; ++i) {
        if (used[i].load()) continue;
        std::memcpy(paths[i], path.c_str(), path.size() + 1);
        used[i].store(true);
        slot_ = i;
        return;
    }
}

RemoveOnInterrupt::~RemoveOnInterrupt() { release(); }

void RemoveOnInterrupt::release() {
    if (slot_ < 0) return;
    std::lock_guard lock(slotLock);
    used[slot_].store(false);
    slot_ = -1;
}

}  // namespace platform
