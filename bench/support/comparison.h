#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

// A comparison is a pair of benchmarks over the same input in the same run:
// "<group>/ours" times our code, "<group>/<tool>" a standard tool started as a
// child process. The run ends with a table of both sides' median throughputs
// and their ratio ours / tool (see RatioReporter), by wall-clock time and by
// processor time; on a machine shared with other work the second is steadier.
//
//   void thingOurs(benchmark::State& s) { timeOurs(s, bytes, [] { return doThing(); }); }
//   BENCHMARK(thingOurs)->Name("thing/ours")->Apply(asComparison);
//   void thingTool(benchmark::State& s) { timeChildCommand(s, "tool args", bytes); }
//   BENCHMARK(thingTool)->Name("thing/tool")->Apply(asComparison);

void asComparison(benchmark::internal::Benchmark* benchmark);

// Runs work once per iteration; work returns false when it failed, which
// fails the benchmark.
void timeOurs(benchmark::State& state, int64_t bytesPerRun, const std::function<bool()>& work);

// Runs command through the shell once per iteration, its output discarded.
// A failing command fails the benchmark.
void timeChildCommand(benchmark::State& state, const std::string& command, int64_t bytesPerRun);

// The path in single quotes for the shell.
std::string shellQuoted(const std::string& path);

// Counters both sides publish; RatioReporter reads them.
inline constexpr char kBytesCounter[] = "bytes";
inline constexpr char kCpuSecondsCounter[] = "cpu_seconds";
