#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// Base of every worker thread. The worker body polls stopRequested; the
// owner's stop() sets it (derived classes first break blocking reads) and
// joins. The flags are atomics because they are the only thing two threads
// share without a lock.
class ThreadIf {
  public:
    ThreadIf() = default;
    ThreadIf(const ThreadIf&) = delete;
    ThreadIf& operator=(const ThreadIf&) = delete;
    // Derived classes must stop() in their own destructor: thread() uses
    // their members, which are gone by the time this one runs.
    virtual ~ThreadIf();

    // Starting a thread that is still running is a caller error; a finished
    // one is joined first so the object can be started again.
    void start();
    virtual void stop();

    bool isRunning() const { return running.load(); }

  protected:
    virtual void thread() = 0;
    // Waits for the worker to return from thread(); no-op when none was started.
    void joinThread();

    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};

  private:
    std::thread worker_;
};

// The process-wide millisecond sleep.
void sleepMs(uint32_t milliseconds);
