#include "base/thread_if.h"

#include <chrono>

ThreadIf::~ThreadIf() {
    stopRequested = true;
    joinThread();
}

void ThreadIf::start() {
    joinThread();
    stopRequested = false;
    running = true;
    worker_ = std::thread([this] {
        thread();
        running = false;
    });
}

void ThreadIf::stop() {
    stopRequested = true;
}

void ThreadIf::joinThread() {
    if (!worker_.joinable()) {
        return;
    }
    // A worker cannot wait for itself; letting it go is all that is left.
    if (worker_.get_id() == std::this_thread::get_id()) {
        worker_.detach();
    } else {
        worker_.join();
    }
}

void sleepMs(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
