/*
 * Tests that after InstallInterruptCleanup a SIGINT, SIGTERM or SIGHUP removes a path registered
 * with RemoveOnInterrupt unless it was released, and that the process still dies of that signal.
 * Each signal is tried in a forked child so the test process itself is never hit.
 */
#include "platform/files/interrupt_cleanup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// One folder per process id, created on every call, so all calls in this process share it.
std::filesystem::path scratch(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("interrupt_cleanup_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

// Runs body in a child that then signals itself, and returns the signal
// the child died of (0 if it exited).
template <typename Body>
int dieOf(int signal, Body body) {
    const pid_t child = ::fork();
    // The child runs body and raises the signal; _exit(0) is reached only if the signal did not
    // end it, which the parent reads as 0.
    if (child == 0) {
        body();
        ::raise(signal);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(InterruptCleanup, SignalRemovesRegisteredTemporaryButNotReleasedOnes) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const auto partial = scratch("image.bix.tmp");
        const auto finished = scratch("done.bix");
        std::ofstream(partial) << "half";
        std::ofstream(finished) << "whole";
        const int died = dieOf(signal, [&] {
            platform::InstallInterruptCleanup();
            // static so both stay registered after the lambda returns, when raise runs; a local
            // would already be destroyed by then.
            static platform::RemoveOnInterrupt pending(partial.string());
            static platform::RemoveOnInterrupt renamed(finished.string());
            renamed.release();
        });
        EXPECT_EQ(died, signal) << "the program still ends by the signal";
        EXPECT_FALSE(std::filesystem::exists(partial)) << strsignal(signal);
        EXPECT_TRUE(std::filesystem::exists(finished)) << strsignal(signal);
    }
    std::filesystem::remove_all(scratch("x").parent_path());
}

}  // namespace
