#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "bench/support/ratio_reporter.h"

// Our code and its partner tool take turns, so a burst of load elsewhere on
// the machine falls on both sides alike. Flags given on the command line come
// later and win. --quick, which scripts/bench.sh gives every program, is
// taken and ignored: these programs' sizes are fixed.
int main(int argc, char** argv) {
    std::vector<char*> args = {argv[0],
                               const_cast<char*>("--benchmark_enable_random_interleaving=true")};
    std::copy_if(argv + 1, argv + argc, std::back_inserter(args),
                 [](const char* arg) { return std::strcmp(arg, "--quick") != 0; });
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
