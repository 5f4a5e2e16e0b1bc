#pragma once

#include <cstddef>
#include <functional>

// Runs task(0) .. task(count - 1) on `workers` threads (the calling thread
// among them) and returns when all have finished. Tasks are taken in index
// order, so putting the longest first keeps the threads evenly busy. Each
// task must write only its own results; nothing here depends on which
// thread ran what.
void runParallel(size_t count, unsigned workers, const std::function<void(size_t)>& task);

// The number of cores, at least 1.
unsigned coreCount();
