#pragma once
// A built program run as a separate process with a time limit, so that a
// regression that blocks fails its test instead of hanging the suite: its
// exit status and what it wrote, or how a signal sent while it wrote ended
// it. ProgramTest is the fixture of the suites that run sndconv and sndload
// against hostile files: a scratch folder per test and the program's runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/testing/hostile_files.h"

extern char** environ;

namespace platform::testing {

struct RunResult {
    int status = -1;         // exit status, or -1 when killed
    bool timedOut = false;
    std::string out, err;
};

struct RunOptions {
    std::string stdinPath = "/dev/null";
    std::string stdoutPath;       // empty: captured
    rlim_t fileSizeLimit = RLIM_INFINITY;
    rlim_t memoryLimit = RLIM_INFINITY;  // address space, bytes
    int timeoutSeconds = 30;
    bool unprivileged = false;  // run as nobody (BecomeUnprivileged)
};

// Starts argv[0] with its arguments, its standard streams on the files
// given, with the limits and the user of options; its process id. Everything
// the child needs is made before the fork.
inline pid_t StartProgram(const std::vector<std::string>& argv, const std::string& inPath,
                          const std::string& outPath, const std::string& errPath, const RunOptions& options) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);
    const int in = open(inPath.c_str(), O_RDONLY | O_NONBLOCK);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    signal(SIGXFSZ, SIG_IGN);
    if (options.fileSizeLimit != RLIM_INFINITY) {
        rlimit l{options.fileSizeLimit, options.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &l);
    }
    if (options.memoryLimit != RLIM_INFINITY) {
        rlimit l{options.memoryLimit, options.memoryLimit};
        setrlimit(RLIMIT_AS, &l);
    }
    if (options.unprivileged && !BecomeUnprivileged()) _exit(126);
    execve(args[0], args.data(), environ);
    _exit(127);
}

// Waits for pid until the time point, checking every pause (and calling
// poll, when given, before each pause: it returns true to stop waiting);
// true when it ended, its wait status in *waitStatus.
template <typename Poll>
bool WaitUntil(pid_t pid, std::chrono::steady_clock::time_point until, std::chrono::milliseconds pause,
               int* waitStatus, Poll&& poll) {
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, waitStatus, WNOHANG) == pid) return true;
        if (poll()) return false;
        std::this_thread::sleep_for(pause);
    }
    return waitpid(pid, waitStatus, WNOHANG) == pid;
}

// Ends pid and all it started, and reaps it.
inline void KillProgram(pid_t pid, int* waitStatus) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, waitStatus, 0);
}

// Runs argv[0] with its arguments; kills it after the timeout.
inline RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options = {}) {
    const std::string dir = ScratchFolder("run");
    const std::string outPath = options.stdoutPath.empty() ? dir + "/out" : options.stdoutPath;
    const std::string errPath = dir + "/err";
    RunResult result;
    const pid_t pid = StartProgram(argv, options.stdinPath, outPath, errPath, options);
    int wstatus = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    if (!WaitUntil(pid, until, std::chrono::milliseconds(10), &wstatus, [] { return false; })) {
        result.timedOut = true;
        KillProgram(pid, &wstatus);
    }
    if (!result.timedOut && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    if (options.stdoutPath.empty()) result.out = ReadText(outPath);
    result.err = ReadText(errPath);
    std::filesystem::remove_all(dir);
    return result;
}

// A program stopped by a signal while it writes: how it ended and whether its
// temporary was there to be left behind.
struct InterruptedRun {
    bool sawTemporary = false;  // a "*.part" file showed in the folder before the signal
    bool ended = false;         // it ended within the time limit
    int waitStatus = 0;
    std::string err;            // what it wrote to stderr
};

// Runs argv[0], waits until a temporary appears in folder, sends it signal
// and waits for it to end; kills it after the timeout.
inline InterruptedRun RunAndInterrupt(const std::vector<std::string>& argv, const std::string& folder,
                                      int signal, int timeoutSeconds = 60) {
    InterruptedRun result;
    const std::string dir = ScratchFolder("interrupt");
    const std::string errPath = dir + "/err";
    const pid_t pid = StartProgram(argv, "/dev/null", "/dev/null", errPath, RunOptions{});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    result.ended = WaitUntil(pid, until, std::chrono::milliseconds(1), &result.waitStatus, [&] {
        if (TemporariesIn(folder) == 0) return false;
        result.sawTemporary = true;
        kill(pid, signal);
        return true;
    });
    if (!result.ended) result.ended = WaitUntil(pid, until, std::chrono::milliseconds(10), &result.waitStatus,
                                                [] { return false; });
    if (!result.ended) KillProgram(pid, &result.waitStatus);
    result.err = ReadText(errPath);
    std::filesystem::remove_all(dir);
    return result;
}

// In a test of one row of HostileNames(): declares `var`, where the row's
// thing stands (path, or the row's system path), or skips the test where
// this machine cannot make it (root makes every one: for root that fails).
#define PLACE_HOSTILE_NAME(var, row, path, victim)                                            \
    std::string var;                                                                          \
    if (const std::string notMade_ = ::platform::testing::PlaceHostileName(row, path, victim, &var); \
        !notMade_.empty()) {                                                                  \
        ASSERT_FALSE(::platform::testing::IsRoot()) << notMade_;                              \
        GTEST_SKIP() << notMade_;                                                             \
    }

// One program's runs in a test of its own, with a scratch folder `dir` made
// for each test and removed after it.
class ProgramTest : public ::testing::Test {
protected:
    // program: the built program's path; tag names the scratch folders.
    ProgramTest(std::string program, std::string tag) : program_(std::move(program)), tag_(std::move(tag)) {}

    void SetUp() override { dir = ScratchFolder(tag_); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The program with args, given a minute: a run that does not end in it
    // fails the test.
    RunResult run(std::vector<std::string> args, RunOptions options = {}) const {
        args.insert(args.begin(), program_);
        options.timeoutSeconds = 60;
        RunResult r = RunProgram(args, options);
        EXPECT_FALSE(r.timedOut) << program_ << " did not finish";
        return r;
    }

    // The program with args, sent signal as soon as a temporary shows in
    // folder: succeeds when it was caught writing and ended as the signal
    // ends a program. *run, when given, gets how it went.
    ::testing::AssertionResult interruptedBy(int signal, std::vector<std::string> args, const std::string& folder,
                                             InterruptedRun* run = nullptr) const {
        args.insert(args.begin(), program_);
        const InterruptedRun r = RunAndInterrupt(args, folder, signal);
        if (run) *run = r;
        if (!r.sawTemporary)
            return ::testing::AssertionFailure() << program_ << " ended before it could be interrupted: " << r.err;
        if (!r.ended) return ::testing::AssertionFailure() << program_ << " did not end on the signal";
        if (!WIFSIGNALED(r.waitStatus) || WTERMSIG(r.waitStatus) != signal)
            return ::testing::AssertionFailure() << program_ << " did not end as signal " << signal
                                                 << " ends a program: wait status " << r.waitStatus;
        return ::testing::AssertionSuccess();
    }

    const std::string& program() const { return program_; }

    std::string dir;

private:
    std::string program_, tag_;
};

}  // namespace platform::testing
