/*
 * Runs runParallel with 0, 1, 2 and 8 workers, where 0 has to act like 1, and checks that 50 tasks
 * run exactly once and that a count of zero calls nothing.
 */
#include "tools/publish/parallel_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

class RunParallel : public testing::TestWithParam<unsigned> {};

TEST_P(RunParallel, RunsEveryTaskOnce) {
    std::vector<std::atomic<int>> runs(50);
    runParallel(runs.size(), GetParam(), [&](size_t index) { ++runs[index]; });
    for (const std::atomic<int>& count : runs) {
        EXPECT_EQ(count.load(), 1);
    }
}

TEST_P(RunParallel, NoTasksNoWork) {
    runParallel(0, GetParam(), [](size_t) { ADD_FAILURE(); });
}

INSTANTIATE_TEST_SUITE_P(Workers, RunParallel, testing::Values(0u, 1u, 2u, 8u),
                         testing::PrintToStringParamName());

}  // namespace
