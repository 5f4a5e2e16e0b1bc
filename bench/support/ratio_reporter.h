#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// The console report, followed by one line per comparison: the median
// throughput of "<group>/ours" and of each "<group>/<tool>" and their ratio
// (above 1: ours is faster), by wall-clock and by processor time.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Plain text: the report mostly ends up in logs.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    struct Throughput {
        double wallBytesPerSecond = 0;
        double cpuBytesPerSecond = 0;
    };

    // group -> side ("ours" or a tool's name)
    std::map<std::string, std::map<std::string, Throughput>> medians_;
};
