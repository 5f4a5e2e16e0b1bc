/*
 * Exercises the thread base class through two small workers, one that loops until told to stop and
 * one that returns at once. Both override stop() to set the flag and then join, so the worker has
 * ended when stop() returns.
 */
#include "base/thread_if.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

class PollingWorker : public ThreadIf {
  public:
    // Joins while loops still exists, because thread() uses it.
    ~PollingWorker() override { stop(); }
    void stop() override {
        // The flag must be set before the join, or the loop would never end and the join would
        // wait for good.
        ThreadIf::stop();
        joinThread();
    }
    std::atomic<int> loops{0};

  protected:
    void thread() override {
        while (!stopRequested) {
            ++loops;
            sleepMs(1);
        }
    }
};

class OneShot : public ThreadIf {
  public:
    ~OneShot() override { stop(); }
    void stop() override {
        ThreadIf::stop();
        joinThread();
    }

  protected:
    void thread() override {}
};

TEST(ThreadIf, StopEndsAPollingWorkerAndClearsRunning) {
    PollingWorker worker;
    worker.start();
    // Waiting for three loops proves that the body really ran before it is stopped.
    while (worker.loops < 3) {
        sleepMs(1);
    }
    worker.stop();
    EXPECT_FALSE(worker.isRunning());
    // A stopped worker starts again.
    worker.start();
    worker.stop();
    EXPECT_FALSE(worker.isRunning());
}

TEST(ThreadIf, StopAfterTheBodyReturnedWaitsNoTime) {
    OneShot worker;
    worker.start();
    // False here means the body has returned, so stop() has only the thread's own exit to wait
    // for.
    while (worker.isRunning()) {
        sleepMs(1);
    }
    auto begin = Clock::now();
    worker.stop();
    EXPECT_LT(Clock::now() - begin, std::chrono::milliseconds(100));
}

TEST(SleepMs, SleepsAtLeastTheGivenTime) {
    auto begin = Clock::now();
    sleepMs(30);
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(30));
}

}  // namespace
