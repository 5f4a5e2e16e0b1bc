/*
 * Works out progress reports, average rates and throttle sleeps from the byte counts and ticks it
 * is given, reading no clock itself.
 */
#include "net/transfer_pacing.h"

#include <climits>
#include <cmath>

namespace {

constexpr uint32_t kWindowMs = 1000;

// Float to integer without the undefined behaviour of an out-of-range cast.
int32_t truncateToInt32(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<float>(INT32_MIN)) {
        return INT32_MIN;
    }
    if (value >= static_cast<float>(INT32_MAX)) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

std::optional<int32_t> progressToReport(uint64_t bytes, uint64_t expected, uint32_t& threshold) {
    if (expected == 0) {
        return std::nullopt;
    }
    int32_t percent =
        truncateToInt32(static_cast<float>(bytes) / static_cast<float>(expected) * 100.0f);
    if (percent == 100) {
        return percent;
    }
    if (percent > static_cast<int32_t>(threshold)) {
        // After 3 percent is reported the threshold is 4, so 4 is skipped and 5 is the next that
        // can go out.
        threshold = static_cast<uint32_t>(percent) + 1;
        return percent;
    }
    return std::nullopt;
}

RateReading averageRate(uint32_t now, uint32_t startTick, uint64_t bytes) {
    // From 10250 to 12250 this gives 2000 - 250 + 1000 = 2750. Unsigned arithmetic keeps it right
    // when the tick count wraps between start and now.
    uint32_t elapsedMs = now - startTick - startTick % 1000 + 1000;
    float kib = static_cast<float>(bytes >> 10);
    int32_t rate =
        elapsedMs == 0 ? 0 : truncateToInt32(kib / (static_cast<float>(elapsedMs) * 0.001f));
    return {elapsedMs, rate, now - startTick > 1000 || kib > 1000.0f};
}

void Throttle::setLimit(uint32_t limit) {
    limit_ = limit;
    windowBytes_ = 0;
    windowStart_ = 0;
}

uint32_t Throttle::onBlock(uint32_t n, uint32_t now) {
    windowBytes_ += n;
    uint32_t elapsed = now - windowStart_;
    // 64-bit: after a long pause the product no longer fits in 32 bits.
    uint64_t allowance = uint64_t{elapsed} * limit_ / 1000;
    if (elapsed > kWindowMs) {
        // Bytes beyond what the elapsed time allowed are carried into the next window, so a burst
        // is not forgotten at the window's edge.
        windowBytes_ = windowBytes_ > allowance ? windowBytes_ - allowance : 0;
        windowStart_ = now;
    }
    if (limit_ != 0 && windowBytes_ > limit_ && elapsed < kWindowMs) {
        // The sleep pays for these bytes, so they must not count again.
        windowBytes_ = 0;
        return kWindowMs - elapsed;
    }
    return 0;
}
