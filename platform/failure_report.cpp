/*
 * An atomic pointer holds the sink, so a report loads it once and calls that same function even
 * while setFailureSink swaps it.
 */
#include "platform/failure_report.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<FailureSink> theSink{nullptr};

}  // namespace

void setFailureSink(FailureSink sink) {
    theSink.store(sink, std::memory_order_release);
}

void reportFailure(const std::string& line) {
    if (FailureSink sink = theSink.load(std::memory_order_acquire)) {
        sink(line.c_str());
    }
}

}  // namespace platform
