#pragma once

#include <cstdint>

// The pause before a repeated attempt, so that a server that is down is not
// asked again at once by every client: the first retry waits about
// kFirstRetryPauseMs, each later one twice as long up to kLongestRetryPauseMs,
// and a random share of up to half of it is taken off so that clients that
// failed together do not come back together.
constexpr uint32_t kFirstRetryPauseMs = 500;
constexpr uint32_t kLongestRetryPauseMs = 30000;

// retry: 1 for the pause before the second attempt; random: any value, its
// low bits pick the jitter.
uint32_t retryPauseMs(uint32_t retry, uint32_t random);
