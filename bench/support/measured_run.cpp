/*
 * Runs a command under GNU time, takes wall-clock time from the steady clock and the rest from
 * time's report file, and reduces repeated runs to one median per field.
 */
#include "bench/support/measured_run.h"

#include <algorithm>
#include <chrono>
#include <fstream>

#include "platform/process.h"

namespace {

// Takes the upper middle for an even count: four values give index 2, the third smallest. The list
// must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

MeasuredRun runMeasured(const std::vector<std::string>& command, const std::string& scratch) {
    const std::string report = scratch + "/time.txt";
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%U %S %M", "-o", report};
    timed.insert(timed.end(), command.begin(), command.end());
    const auto start = std::chrono::steady_clock::now();
    const platform::ProcessOutcome outcome = platform::runAndWait(timed);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    MeasuredRun run;
    // GNU time passes on the command's exit status, so this judges the measured program.
    run.ok = outcome.started && outcome.exited && outcome.exitStatus == 0;
    run.seconds = elapsed.count();
    double user = 0;
    double system = 0;
    double kilobytes = 0;
    std::ifstream(report) >> user >> system >> kilobytes;
    run.cpuSeconds = user + system;
    run.peakMiB = kilobytes / 1024.0;
    return run;
}

MeasuredRun medianRun(const std::vector<MeasuredRun>& runs) {
    // One failed run discards the set; the empty check also keeps median from indexing nothing.
    if (runs.empty() ||
        !std::all_of(runs.begin(), runs.end(), [](const MeasuredRun& r) { return r.ok; })) {
        return {};
    }
    std::vector<double> seconds, cpu, peak;
    for (const MeasuredRun& run : runs) {
        seconds.push_back(run.seconds);
        cpu.push_back(run.cpuSeconds);
        peak.push_back(run.peakMiB);
    }
    return {true, median(seconds), median(cpu), median(peak)};
}
