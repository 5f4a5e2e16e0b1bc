#include "net/attempt_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(RetryPause, DoublesUpToTheLongestWithJitterOfAtMostHalf) {
    EXPECT_EQ(retryPauseMs(0, 7), 0u);
    uint32_t full = kFirstRetryPauseMs;
    for (uint32_t retry = 1; retry <= 40; ++retry) {
        EXPECT_EQ(retryPauseMs(retry, 0), full) << retry;
        EXPECT_EQ(retryPauseMs(retry, full / 2), full - full / 2) << retry;
        EXPECT_GE(retryPauseMs(retry, 0xFFFFFFFFu), full / 2) << retry;
        full = std::min(full * 2, kLongestRetryPauseMs);
    }
}

}  // namespace
