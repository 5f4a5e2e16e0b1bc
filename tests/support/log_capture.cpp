/*
 * Collects log lines from the process-wide hook into a list under a mutex; readers get copies, so
 * logging may go on meanwhile.
 */
#include "tests/support/log_capture.h"

#include <algorithm>

#include "base/log.h"

namespace {
// The hook is a static function without an object, so it finds the capture here.
LogCapture* active = nullptr;
}

LogCapture::LogCapture() {
    active = this;
    setLogHook(&LogCapture::hook);
}

LogCapture::~LogCapture() {
    // The hook is removed before the pointer it uses is cleared.
    setLogHook(nullptr);
    active = nullptr;
}

void LogCapture::hook(int category, int level, const char* text) {
    if (!active) {
        return;
    }
    std::lock_guard<std::mutex> lock(active->mutex_);
    active->lines_.push_back({category, level, text});
}

std::vector<LogCapture::Line> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::texts() const {
    std::vector<std::string> result;
    for (const Line& line : lines()) {
        result.push_back(line.text);
    }
    return result;
}

int LogCapture::count(const std::string& text) const {
    // Works on a snapshot; lines logged during the count are left out.
    auto all = texts();
    return static_cast<int>(std::count(all.begin(), all.end(), text));
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}
