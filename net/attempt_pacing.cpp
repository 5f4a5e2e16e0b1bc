#include "net/attempt_pacing.h"

#include <algorithm>

uint32_t retryPauseMs(uint32_t retry, uint32_t random) {
    if (retry == 0) {
        return 0;
    }
    uint32_t doublings = std::min<uint32_t>(retry - 1, 16);
    uint64_t pause =
        std::min<uint64_t>(uint64_t{kFirstRetryPauseMs} << doublings, kLongestRetryPauseMs);
    uint64_t jitter = random % (pause / 2 + 1);
    return static_cast<uint32_t>(pause - jitter);
}
