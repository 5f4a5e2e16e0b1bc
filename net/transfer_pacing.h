#pragma once

#include <cstdint>
#include <optional>

// The arithmetic behind a transfer's progress reports, its average rate and
// its speed limit, apart from any socket so it can be checked tick by tick.

// The percentage to report once bytes of expected have arrived, or nothing.
// Below 100 a report must exceed threshold, which then moves one point past
// it, so reports are at least two points apart; 100 is reported every time.
std::optional<int32_t> progressToReport(uint64_t bytes, uint64_t expected, uint32_t& threshold);

struct RateReading {
    uint32_t elapsedMs;  // from the start of the readout's first whole second
    int32_t kibPerSecond;
    bool settled;  // long enough or large enough to show
};

// The average rate of bytes counted since startTick, at tick now.
RateReading averageRate(uint32_t now, uint32_t startTick, uint64_t bytes);

// Holds a transfer to about limit bytes per second (0: no limit) with one
// sleep per window of about a second.
class Throttle {
  public:
    explicit Throttle(uint32_t limit) : limit_(limit) {}

    // Starts a new window under a new limit.
    void setLimit(uint32_t limit);
    // Counts a block of n bytes that arrived at tick now; returns how many
    // milliseconds to sleep before taking the next one.
    uint32_t onBlock(uint32_t n, uint32_t now);

  private:
    uint32_t limit_;
    uint64_t windowBytes_ = 0;
    uint32_t windowStart_ = 0;
};
