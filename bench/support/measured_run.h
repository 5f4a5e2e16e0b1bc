#pragma once

#include <string>
#include <vector>

// What one run of a program cost, as GNU time saw it from the program's
// parent: the peak resident size covers the program and nothing else.
struct MeasuredRun {
    bool ok = false;  // started and exited with status 0
    double seconds = 0;
    double cpuSeconds = 0;  // user and system
    double peakMiB = 0;
};

// Runs command (no shell) under /usr/bin/time, its standard output and
// error passed through. scratch: a folder for time's report.
MeasuredRun runMeasured(const std::vector<std::string>& command, const std::string& scratch);

// The median of each field over runs (all of them ok), or a failed run.
MeasuredRun medianRun(const std::vector<MeasuredRun>& runs);
