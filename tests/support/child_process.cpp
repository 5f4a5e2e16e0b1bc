#include "tests/support/child_process.h"

#include <algorithm>
#include <chrono>

// Reading lines and waiting for the end, the same on every system; starting,
// reading the pipes and stopping are in child_process_posix.cpp and
// win32/child_process_win32.cpp.
namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::optional<std::string> ChildProcess::readLine(int timeoutMs, Stream stream) {
    const bool isOutput = stream == Stream::kOutput;
    const std::string& text = isOutput ? out_ : err_;
    const int& pipe = isOutput ? outPipe_ : errPipe_;
    size_t& start = lineStart_[isOutput ? 0 : 1];
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t end = text.find('\n', start);
        if (end != std::string::npos) {
            std::string line = text.substr(start, end - start);
            start = end + 1;
            trimLineEnd(line);
            return line;
        }
        if (pipe < 0 || Clock::now() >= deadline) {
            return std::nullopt;
        }
        pump(msLeft(deadline));
    }
}

std::optional<int> ChildProcess::wait(int timeoutMs) {
    if (pid_ <= 0) {
        return std::nullopt;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!exited()) {
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        pump(std::min(msLeft(deadline), 10));
    }
    // The pipes may still hold the last output, and a grandchild could keep
    // them open: read until both end or a short grace period passes.
    const auto drainDeadline = Clock::now() + std::chrono::milliseconds(500);
    while ((outPipe_ >= 0 || errPipe_ >= 0) && Clock::now() < drainDeadline) {
        pump(msLeft(drainDeadline));
    }
    return status_;
}
