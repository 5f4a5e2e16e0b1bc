#pragma once

#include <functional>

namespace platform {

// The event loop of the thread that owns the windows. Other threads never
// touch a window; they post a task, which the loop runs on its own thread.
class UiLoop {
  public:
    virtual ~UiLoop() = default;

    // Any thread; returns at once. Tasks run in posting order, on a later
    // run once the loop has quit; those still queued when it goes are dropped.
    virtual void post(std::function<void()> task) = 0;
    // Runs tasks and window events until quit; returns quit's exit code.
    virtual int run() = 0;
    // Loop thread only: the running run() returns after the current task.
    virtual void quit(int exitCode) = 0;
};

}  // namespace platform
