/*
 * Checks the pacing arithmetic with ticks written out by hand, so no test waits or depends on the
 * clock. The rate cases run as one parameterised test over a table. The throttle tests feed blocks
 * in tick order, because each result depends on the window left by the blocks before.
 */
#include "net/transfer_pacing.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/named_rows.h"

namespace {

TEST(ProgressToReport, SkipsPercentagesNotAboveThreshold) {
    uint32_t threshold = 0;
    std::vector<int32_t> reports;
    // 10 bytes are 1 percent and move the threshold to 2, so 25 bytes, 2 percent, are skipped; 30
    // bytes give 3.
    for (uint32_t bytes : {10u, 25u, 30u, 990u, 1000u, 1000u}) {
        if (auto percent = progressToReport(bytes, 1000, threshold)) {
            reports.push_back(*percent);
        }
    }
    EXPECT_EQ(reports, (std::vector<int32_t>{1, 3, 99, 100, 100}));
}

TEST(ProgressToReport, NothingWithoutExpectedLength) {
    uint32_t threshold = 0;
    EXPECT_EQ(progressToReport(10, 0, threshold), std::nullopt);
}

TEST(ProgressToReport, SinglePrecisionTruncates) {
    uint32_t threshold = 0;
    // 99.99999 percent is 99, not 100.
    EXPECT_EQ(progressToReport(9999999, 10000000, threshold), 99);
}

struct RateCase : NamedRow {
    uint32_t now;
    uint32_t start;
    uint64_t bytes;
    uint32_t elapsedMs;
    int32_t rate;
    bool settled;
};

class AverageRate : public testing::TestWithParam<RateCase> {};

TEST_P(AverageRate, CountsFromTheStartSecond) {
    const RateCase& c = GetParam();
    RateReading reading = averageRate(c.now, c.start, c.bytes);
    EXPECT_EQ(reading.elapsedMs, c.elapsedMs);
    EXPECT_EQ(reading.kibPerSecond, c.rate);
    EXPECT_EQ(reading.settled, c.settled);
}

// AcrossTheWrap starts 800 ticks before the counter wraps, so 1000 ticks pass; 1000 - 496 + 1000
// is 1504 ms. It settles by size, 1024 KiB, as 1000 ticks alone are not enough.
INSTANTIATE_TEST_SUITE_P(Readings, AverageRate,
                         testing::Values(
                             // The start's partial second counts as a whole one.
                             RateCase{"TooEarly", 10500, 10250, 100 * 1024, 1000, 100, false},
                             RateCase{"AfterASecond", 12250, 10250, 400 * 1024, 2750, 145, true},
                             RateCase{"LargeEarly", 10300, 10250, 2048 * 1024, 800, 2560, true},
                             RateCase{"AcrossTheWrap", 200, UINT32_MAX - 799, 1024 * 1024, 1504,
                                      680, true}),
                         RowName());

TEST(Throttle, SleepsOutTheWindowOnceOverLimit) {
    Throttle throttle(2000);
    EXPECT_EQ(throttle.onBlock(1500, 100000), 0u);  // the first block opens the window
    EXPECT_EQ(throttle.onBlock(1500, 100100), 0u);
    // 3000 bytes after 200 ms exceed 2000, so the remaining 800 ms are slept.
    EXPECT_EQ(throttle.onBlock(1500, 100200), 800u);
    // After the sleep the next window starts over.
    EXPECT_EQ(throttle.onBlock(1500, 101001), 0u);
    EXPECT_EQ(throttle.onBlock(1500, 101100), 0u);
}

TEST(Throttle, NoLimitNeverSleeps) {
    Throttle throttle(0);
    for (uint32_t tick = 5000; tick < 5100; ++tick) {
        EXPECT_EQ(throttle.onBlock(1500, tick), 0u);
    }
}

TEST(Throttle, NewLimitStartsANewWindow) {
    Throttle throttle(1000);
    throttle.onBlock(1500, 50000);
    EXPECT_GT(throttle.onBlock(1500, 50010), 0u);
    throttle.setLimit(0);
    EXPECT_EQ(throttle.onBlock(1500, 50020), 0u);
    EXPECT_EQ(throttle.onBlock(1500, 50030), 0u);
}

TEST(Throttle, LongPauseForgetsTheEarlierWindow) {
    Throttle throttle(200 * 1024);
    throttle.onBlock(1500, 1000000);
    // These 129 blocks add 193500 bytes, just under the limit of 204800, so none of them sleeps.
    for (uint32_t tick = 1000001; tick < 1000130; ++tick) {
        ASSERT_EQ(throttle.onBlock(1500, tick), 0u);
    }
    // After about 21 s, when elapsed times limit no longer fits in 32 bits,
    // the window's bytes are still all used up.
    for (uint32_t tick = 1020972; tick < 1020982; ++tick) {
        // A 32-bit product would wrap to an allowance of 98 bytes and carry nearly 195000 over,
        // and one of these ten blocks would then sleep.
        EXPECT_EQ(throttle.onBlock(1500, tick), 0u);
    }
}

}  // namespace
