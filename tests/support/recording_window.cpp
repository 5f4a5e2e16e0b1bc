/*
 * Stores posted messages under a mutex and wakes waiting tests through a condition variable.
 */
#include "tests/support/recording_window.h"

#include <algorithm>
#include <chrono>

void RecordingWindow::post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back({message, wParam, lParam});
    }
    // Notified after unlocking, so a woken waiter need not queue for the mutex.
    arrived_.notify_all();
}

std::vector<RecordingWindow::Message> RecordingWindow::messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

void RecordingWindow::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
}

bool RecordingWindow::waitFor(uintptr_t wParam, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The list is checked before sleeping, so a message that came earlier counts unless clear()
    // removed it.
    return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return std::any_of(messages_.begin(), messages_.end(),
                           [&](const Message& m) { return m.wParam == wParam; });
    });
}
