#include "net/stall_watch.h"

#include <algorithm>

StallWatch::StallWatch(StallRule rule, uint32_t now) : rule_(rule), spanStart_(now) {}

void StallWatch::restart(uint32_t now) {
    spanStart_ = now;
    spanBytes_ = 0;
}

void StallWatch::onReceived(uint32_t n, uint32_t now) {
    spanBytes_ += n;
    if (spanBytes_ >= quota()) {
        restart(now);
    }
}

bool StallWatch::stalled(uint32_t now) const {
    return rule_.bytesPerSecond != 0 && now - spanStart_ >= rule_.spanMs && spanBytes_ < quota();
}

int32_t StallWatch::waitMs(int32_t timeoutMs, uint32_t now) const {
    if (rule_.bytesPerSecond == 0) {
        return timeoutMs;
    }
    const uint32_t elapsed = now - spanStart_;
    const uint32_t left = elapsed >= rule_.spanMs ? 0 : rule_.spanMs - elapsed;
    const int32_t leftMs = static_cast<int32_t>(std::min<uint32_t>(left, INT32_MAX));
    return timeoutMs < 0 ? leftMs : std::min(timeoutMs, leftMs);
}

uint64_t StallWatch::quota() const {
    return uint64_t{rule_.bytesPerSecond} * rule_.spanMs / 1000;
}
