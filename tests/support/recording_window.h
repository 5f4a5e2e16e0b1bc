#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/window_post.h"

// A window for tests: keeps every posted message in order and lets the test
// wait for one to arrive from another thread.
class RecordingWindow : public platform::PostTarget {
  public:
    struct Message {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        bool operator==(const Message&) const = default;
    };

    void post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    std::vector<Message> messages() const;
    void clear();
    // True once a message with this wParam has arrived; false after the time.
    bool waitFor(uintptr_t wParam, int timeoutMs) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Message> messages_;
};
