#include "base/parallel_indices.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr size_t kMostIndicesPerTake = 32;

}  // namespace

void forEachIndexInParallel(size_t count, size_t mostThreads,
                            const std::function<void(size_t)>& work) {
    const size_t threads =
        std::min<size_t>({count, mostThreads, std::max(1u, std::thread::hardware_concurrency())});
    // Runs short enough that every thread gets many, so that a few long
    // calls (large files) still spread over all of them.
    const size_t perTake =
        std::clamp<size_t>(count / (std::max<size_t>(threads, 1) * 16), 1, kMostIndicesPerTake);
    std::atomic<size_t> next{0};
    const auto takeRuns = [&] {
        for (size_t first = next.fetch_add(perTake); first < count;
             first = next.fetch_add(perTake)) {
            const size_t end = std::min(count, first + perTake);
            for (size_t i = first; i < end; ++i) {
                work(i);
            }
        }
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < threads; ++i) {
        helpers.emplace_back(takeRuns);
    }
    takeRuns();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}
