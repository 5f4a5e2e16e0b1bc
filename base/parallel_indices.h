#pragma once

#include <cstddef>
#include <functional>

// Calls work(i) once for every i below count, on up to mostThreads threads
// at a time (the calling one among them, never more than the machine has
// cores), and returns when every call has returned. Indices are handed out
// in short runs, so a long list costs little handing out. Each call must
// touch only its own index's results; returning publishes them.
void forEachIndexInParallel(size_t count, size_t mostThreads,
                            const std::function<void(size_t)>& work);
