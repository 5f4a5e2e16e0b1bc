/*
 * Counts the calls for each index, so both a skipped index and a repeated one show up.
 */
#include "base/parallel_indices.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/named_rows.h"

namespace {

struct IndicesCase : NamedRow {
    size_t count;
    size_t mostThreads;
};

class ParallelIndices : public testing::TestWithParam<IndicesCase> {};

TEST_P(ParallelIndices, EveryIndexIsWorkedOnExactlyOnce) {
    const IndicesCase& row = GetParam();
    std::vector<int> calls(row.count, 0);
    forEachIndexInParallel(row.count, row.mostThreads, [&](size_t i) { ++calls[i]; });
    EXPECT_EQ(calls, std::vector<int>(row.count, 1));
}

// With four threads, 1001 indices go out in runs of 1001 / 64 = 15, and the last run is cut to 11.
// On one thread, 1000 / 16 = 62 is limited to 32.
INSTANTIATE_TEST_SUITE_P(Rows, ParallelIndices,
                         testing::Values(IndicesCase{{"Nothing"}, 0, 4},
                                         IndicesCase{{"FewerThanOneRun"}, 5, 4},
                                         IndicesCase{{"ManyRunsOnOneThread"}, 1000, 1},
                                         IndicesCase{{"ManyRunsOnFourThreads"}, 1001, 4}),
                         RowName());

}  // namespace
