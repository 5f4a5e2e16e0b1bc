/*
 * Measures wall-clock and processor time around one piece of work, either a callback in this
 * process or a shell command. Both timing loops take the difference of two running processor-time
 * totals, report their own steady-clock interval, and end in the same counters so the two sides
 * can be compared. The benchmarks must be registered through asComparison, which switches on the
 * manual timing these loops feed.
 */
#include "bench/support/comparison.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

// Benchmarks run on the development machine only, so the children's processor
// time comes straight from the system here rather than through platform/.

namespace {

// Each run of a comparison is long (tenths of a second) and few: repeated,
// interleaved with its partner, and summarised by the median.
constexpr int kRepetitions = 5;

using Clock = std::chrono::steady_clock;

// Counts only children that have ended and been waited for, so a command that starts background
// processes must wait for them itself.
double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double processCpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void publish(benchmark::State& state, int64_t bytesPerRun, double cpuSeconds) {
    state.SetBytesProcessed(state.iterations() * bytesPerRun);
    state.counters[kBytesCounter] = static_cast<double>(bytesPerRun);
    state.counters[kCpuSecondsCounter] =
        benchmark::Counter(cpuSeconds, benchmark::Counter::kAvgIterations);
}

}  // namespace

// Settings chained after Apply win, as a later Repetitions call replaces the count set here.
void asComparison(benchmark::internal::Benchmark* benchmark) {
    benchmark->Iterations(1)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

void timeOurs(benchmark::State& state, int64_t bytesPerRun, const std::function<bool()>& work) {
    double cpuSeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        double cpuStart = processCpuSeconds();
        bool done = work();
        cpuSeconds += processCpuSeconds() - cpuStart;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!done) {
            state.SkipWithError("our side failed");
            break;
        }
    }
    publish(state, bytesPerRun, cpuSeconds);
}

void timeChildCommand(benchmark::State& state, const std::string& command, int64_t bytesPerRun) {
    // The redirection binds only to the last command of a list, so a compound command has to come
    // in parentheses.
    const std::string quiet = command + " > /dev/null";
    double cpuSeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        double cpuStart = childrenCpuSeconds();
        int status = std::system(quiet.c_str());
        cpuSeconds += childrenCpuSeconds() - cpuStart;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (status != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    }
    publish(state, bytesPerRun, cpuSeconds);
}

std::string shellQuoted(const std::string& path) {
    std::string quoted = "'";
    for (char c : path) {
        // A single quote can't be escaped inside single quotes, so the string is closed, an
        // escaped quote added and the string reopened: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}
