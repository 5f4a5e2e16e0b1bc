/*
 * Ticks on a worker thread, first after one full interval; the worker holds the mutex while
 * ticking, so the destructor waits out a running tick before stopping and joining it.
 */
#include "updater/status_ticker.h"

StatusTicker::StatusTicker(std::chrono::milliseconds interval, std::function<void()> tick)
    : thread_([this, interval, tick = std::move(tick)] {
          std::unique_lock<std::mutex> lock(mutex_);
          while (!stopping_.wait_for(lock, interval, [this] { return stopped_; })) {
              tick();
          }
      }) {}

StatusTicker::~StatusTicker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
    }
    stopping_.notify_all();
    thread_.join();
}
