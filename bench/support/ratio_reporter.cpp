/*
 * Collects median throughputs while the benchmark library reports its runs, then prints each tool
 * beside our side. ReportRuns files the medians by group and side in medians_, and Finalize reads
 * them after the last run. Both call the base class first, so the usual console output stays and
 * the table follows it.
 */
#include "bench/support/ratio_reporter.h"

#include <cstdio>

#include "bench/support/comparison.h"

namespace {

constexpr char kOurs[] = "ours";
constexpr double kMegabyte = 1e6;

// An absent counter reads as 0, which ReportRuns treats like an unusable processor time.
double counter(const benchmark::BenchmarkReporter::Run& run, const char* name) {
    auto found = run.counters.find(name);
    return found == run.counters.end() ? 0 : found->second.value;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const std::string& name = run.run_name.function_name;
        size_t slash = name.rfind('/');
        double cpuSeconds = counter(run, kCpuSecondsCounter);
        // Single repetitions and other aggregates are passed over, and a positive cpuSeconds keeps
        // the division below defined.
        if (run.error_occurred || run.aggregate_name != "median" || slash == std::string::npos ||
            cpuSeconds <= 0) {
            continue;
        }
        // "copy/ours" is stored under "copy", then "ours"; 100,000,000 bytes in 0.5 processor
        // seconds give 200,000,000 bytes per second, printed as 200.0.
        medians_[name.substr(0, slash)][name.substr(slash + 1)] = {
            counter(run, "bytes_per_second"), counter(run, kBytesCounter) / cpuSeconds};
    }
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\nMedians in MB/s (1 MB = 10^6 bytes); ratio = ours / tool\n");
    std::printf("%-18s %-8s %10s %10s %7s %10s %10s %7s\n", "comparison", "tool", "ours wall",
                "tool wall", "ratio", "ours cpu", "tool cpu", "ratio");
    for (const auto& [group, sides] : medians_) {
        auto ours = sides.find(kOurs);
        if (ours == sides.end()) {
            continue;
        }
        const Throughput& o = ours->second;
        for (const auto& [side, t] : sides) {
            if (side == kOurs) {
                continue;
            }
            std::printf(
                "%-18s %-8s %10.1f %10.1f %7.3f %10.1f %10.1f %7.3f\n", group.c_str(), side.c_str(),
                o.wallBytesPerSecond / kMegabyte, t.wallBytesPerSecond / kMegabyte,
                o.wallBytesPerSecond / t.wallBytesPerSecond, o.cpuBytesPerSecond / kMegabyte,
                t.cpuBytesPerSecond / kMegabyte, o.cpuBytesPerSecond / t.cpuBytesPerSecond);
        }
    }
    std::fflush(stdout);
}
