#include "net/stall_watch.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/named_rows.h"

namespace {

// 100 bytes per second over 1000 ms: a span's quota is 100 bytes.
constexpr StallRule kRule{100, 1000};

struct StallRow : NamedRow {
    std::vector<std::pair<uint32_t, uint32_t>> received;  // tick, bytes
    uint32_t restartAt;                                   // 0: none
    uint32_t askedAt;
    bool stalled;
};

class StallWatchRows : public testing::TestWithParam<StallRow> {};

TEST_P(StallWatchRows, JudgesEachSpanByItsQuota) {
    const StallRow& row = GetParam();
    StallWatch watch(kRule, 0);
    for (const auto& [tick, bytes] : row.received) {
        watch.onReceived(bytes, tick);
    }
    if (row.restartAt != 0) {
        watch.restart(row.restartAt);
    }
    EXPECT_EQ(watch.stalled(row.askedAt), row.stalled);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StallWatchRows,
    testing::Values(StallRow{"SilentForASpan", {}, 0, 1000, true},
                    StallRow{"SilentForLessThanASpan", {}, 0, 999, false},
                    StallRow{"ShortOfTheQuota", {{500, 99}}, 0, 1000, true},
                    // The quota met at 900 starts a span that ends at 1900.
                    StallRow{"QuotaMetStartsASpan", {{900, 100}}, 0, 1899, false},
                    StallRow{"SilentAfterTheQuota", {{900, 100}}, 0, 1900, true},
                    StallRow{"HeldBackByUs", {}, 800, 1500, false},
                    StallRow{"AcrossTheTickWrap", {}, UINT32_MAX - 100, 899, true}),
    RowName());

TEST(StallWatch, WaitsEndWhereTheSpanDoes) {
    StallWatch watch(kRule, 0);
    EXPECT_EQ(watch.waitMs(5000, 300), 700);
    EXPECT_EQ(watch.waitMs(-1, 300), 700);
    EXPECT_EQ(watch.waitMs(200, 300), 200);
    EXPECT_EQ(watch.waitMs(5000, 1300), 0);
}

TEST(StallWatch, ZeroRateNeverStalls) {
    StallWatch watch({0, 1000}, 0);
    EXPECT_FALSE(watch.stalled(100000));
    EXPECT_EQ(watch.waitMs(-1, 100000), -1);
}

}  // namespace
