// The long-job runner's shared part and its terminal face: jobs on their
// own threads, what they hand back run in order on the starting thread,
// signals turned into a cancel.
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/jobs/terminal_job_runner.h"

namespace platform {
namespace {

// The job posts, asks and posts again; the handed-over calls run on this thread while finish
// waits, in the order the job made them.
TEST(JobThreads, WhatAJobHandsOverRunsOnTheStartingThreadInOrder) {
    JobThreads threads;
    const auto owner = std::this_thread::get_id();
    std::vector<std::string> seen;
    bool allOnOwner = true;
    int answer = 0;
    threads.start([&] {
        threads.post([&] {
            allOnOwner = allOnOwner && std::this_thread::get_id() == owner;
            seen.push_back("status 1");
        });
        // ask gives the job the value its function returned, here 42.
        answer = threads.ask([&] {
            allOnOwner = allOnOwner && std::this_thread::get_id() == owner;
            seen.push_back("question");
            return 42;
        });
        threads.post([&] { seen.push_back("status 2"); });
    });
    threads.finish();
    EXPECT_EQ(seen, (std::vector<std::string>{"status 1", "question", "status 2"}));
    EXPECT_TRUE(allOnOwner);
    EXPECT_EQ(answer, 42);
}

TEST(JobThreads, AnExceptionOfTheJobComesOutOnTheStartingThread) {
    JobThreads threads;
    // The exception thrown on the job's thread is rethrown from finish.
    threads.start([] { throw std::runtime_error("disk gone"); });
    EXPECT_THROW(threads.finish(), std::runtime_error);
}

TEST(JobProgress, PhasesStartTheBarAgain) {
    JobProgress progress;
    progress.setProgressMax(10);
    progress.setProgress(7);
    // startPhase sets the phase and puts progress back to 0 but keeps the maximum of 10.
    progress.startPhase(1);
    EXPECT_EQ(progress.phase(), 1);
    EXPECT_EQ(progress.progress(), 0u);
    EXPECT_EQ(progress.progressMax(), 10u);
    EXPECT_FALSE(progress.cancelRequested());
    // A cancel is seen both through cancelRequested and through the token.
    progress.cancel();
    EXPECT_TRUE(progress.cancelRequested());
    EXPECT_TRUE(progress.cancelToken().cancelled());
}

// Waits, as a copy would between its chunks, until it is asked to stop.
void untilCancelled(JobProgress& progress) {
    // 2000 rounds of 5 ms cap the wait near ten seconds, so a lost cancel ends the job instead of
    // hanging the test.
    for (int i = 0; i < 2000 && !progress.cancelRequested(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(TerminalJobRunner, EachSignalStopsEveryJobAndIsRemembered) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        ::sigaction(signal, nullptr, &before);
        {
            TerminalJobRunner runner;
            JobProgress first, second;
            bool firstStopped = false, secondStopped = false;
            // Only the first job sends the signal, yet both jobs must be cancelled.
            runner.runAll({{&first,
                            [&] {
                                first.setProgressMax(100);
                                ::kill(::getpid(), signal);
                                untilCancelled(first);
                                firstStopped = first.cancelRequested();
                            }},
                           {&second, [&] {
                                untilCancelled(second);
                                secondStopped = second.cancelRequested();
                            }}});
            EXPECT_TRUE(firstStopped) << signal;
            EXPECT_TRUE(secondStopped) << signal;
            // signalled() reports the number of the signal that came.
            EXPECT_EQ(TerminalJobRunner::signalled(), signal);
        }
        // Given back as it was.
        struct sigaction after {};
        ::sigaction(signal, nullptr, &after);
        // Once the runner is gone, the handler from before it is back.
        EXPECT_EQ(after.sa_handler, before.sa_handler) << signal;
    }
}

TEST(TerminalJobRunner, ShowsTheProgressWhileJobsRunAndOnceAtTheEnd) {
    std::vector<uint64_t> shown;
    // A 10 ms display interval against 40 ms steps gives several displays during the run, and the
    // last one shows the final 4.
    TerminalJobRunner runner(std::chrono::milliseconds(10));
    runner.show = [&](const std::vector<const JobProgress*>& jobs) {
        ASSERT_EQ(jobs.size(), 1u);
        shown.push_back(jobs[0]->progress());
    };
    JobProgress progress;
    runner.run(progress, [&] {
        progress.setProgressMax(4);
        for (uint64_t i = 1; i <= 4; ++i) {
            progress.setProgress(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    });
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.back(), 4u);
    // No signal came during this run, so signalled() reports 0.
    EXPECT_EQ(TerminalJobRunner::signalled(), 0);
}

TEST(TerminalJobRunner, ASignalBeforeTheJobsStopsThemBeforeTheyStart) {
    TerminalJobRunner runner;
    ::kill(::getpid(), SIGINT);
    JobProgress progress;
    bool cancelledAtStart = false;
    runner.run(progress, [&] { cancelledAtStart = progress.cancelRequested(); });
    EXPECT_TRUE(cancelledAtStart);
}

}  // namespace
}  // namespace platform
