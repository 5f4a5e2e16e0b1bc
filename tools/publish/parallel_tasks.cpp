/*
 * Spreads numbered tasks over threads that draw the next index from a shared atomic counter until
 * it reaches count.
 */
#include "tools/publish/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void runParallel(size_t count, unsigned workers, const std::function<void(size_t)>& task) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t index = next++; index < count; index = next++) {
            task(index);
        }
    };
    size_t helpers = std::min<size_t>(std::max(workers, 1u), count);
    // Declared after next, so its destructor joins the helpers before the counter they refer to
    // goes away.
    std::vector<std::jthread> threads;
    for (size_t i = 1; i < helpers; ++i) {
        threads.emplace_back(work);
    }
    work();
}

unsigned coreCount() {
    return std::max(std::thread::hardware_concurrency(), 1u);
}
