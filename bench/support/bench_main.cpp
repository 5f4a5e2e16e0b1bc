#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/ratio_reporter.h"

// Our code and its partner tool take turns, so a burst of load elsewhere on
// the machine falls on both sides alike. Flags given on the command line come
// later and win.
int main(int argc, char** argv) {
    std::vector<char*> args = {argv[0],
                               const_cast<char*>("--benchmark_enable_random_interleaving=true")};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
