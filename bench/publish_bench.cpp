// Publishing a game build against `xz --format=lzma` at the same preset, one
// xz process per core over the same files split into shares of about equal
// bytes: the packing that publishing needs at the least, done by the
// standard tool. Goal: publishing takes at most 1.2 times xz's time (a
// throughput ratio ours / xz of at least 0.83).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/support/comparison.h"
#include "bench/support/scratch_folder.h"
#include "tools/publish/file_bytes.h"
#include "tools/publish/lzma_alone_encoder.h"
#include "tools/publish/parallel_tasks.h"
#include "tools/publish/publisher.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kBuildBytes = 64ll << 20;
constexpr int kFileCount = 300;
// Each run is tens of seconds on two cores; a median of two is enough.
constexpr int kRepetitions = 2;

struct BuildFile {
    std::string path;
    size_t size;
};

// Game data is a mix: text and tables pack well, meshes somewhat, pictures
// and sounds packed by their own formats not at all. The generator's raw
// output is fixed by the standard, so every run sees the same build.
std::string makeContent(std::mt19937& random, size_t size, int kind) {
    static const char* const kWords[] = {"lantern", "ash",  "quest", "sword", "npc", "map",
                                         "level",   "item", "gold",  "spell", "=",   "\n"};
    std::string bytes;
    bytes.reserve(size + 16);
    uint16_t sample = 0;
    while (bytes.size() < size) {
        if (kind == 0) {
            bytes += kWords[random() % 12];
            bytes += ' ';
        } else if (kind == 1) {
            // Slowly changing 16-bit samples, like vertex data.
            sample = static_cast<uint16_t>(sample + random() % 64 - 32);
            bytes += static_cast<char>(sample & 0xFF);
            bytes += static_cast<char>(sample >> 8);
        } else {
            bytes += static_cast<char>(random());
        }
    }
    bytes.resize(size);
    return bytes;
}

// About 40 % text, 30 % samples and 30 % noise by count, with sizes spread
// over three orders of magnitude as in real builds.
const std::vector<BuildFile>& build() {
    static const std::vector<BuildFile> files = [] {
        std::mt19937 random(20260101);
        std::vector<double> weights;
        double sum = 0;
        for (int i = 0; i < kFileCount; ++i) {
            weights.push_back(std::pow(1000.0, (random() % 1000) / 1000.0));
            sum += weights.back();
        }
        std::vector<BuildFile> made;
        for (int i = 0; i < kFileCount; ++i) {
            size_t size = static_cast<size_t>(kBuildBytes * weights[i] / sum);
            std::string path = scratchPath("build/data/set" + std::to_string(i % 7) + "/file" +
                                           std::to_string(i) + ".bin");
            fs::create_directories(fs::path(path).parent_path());
            std::string bytes = makeContent(random, size, i % 10 < 4 ? 0 : i % 10 < 7 ? 1 : 2);
            writeFileBytes(path, bytes.data(), bytes.size());
            made.push_back({path, size});
        }
        return made;
    }();
    return files;
}

int64_t buildBytes() {
    int64_t total = 0;
    for (const BuildFile& file : build()) {
        total += static_cast<int64_t>(file.size);
    }
    return total;
}

void publishOurs(benchmark::State& state) {
    build();
    static int version = 0;
    timeOurs(state, buildBytes(), [] {
        PublishOptions options;
        options.buildFolder = scratchPath("build");
        options.channelFolder = scratchPath("channel");
        options.versionId = std::to_string(++version);
        options.workers = coreCount();
        PublishReport report;
        std::string error;
        return publishBuild(options, report, error);
    });
}
BENCHMARK(publishOurs)->Name("publish/ours")->Apply(asComparison)->Repetitions(kRepetitions);

// Largest first, each file to the lightest share.
std::string xzCommand() {
    std::vector<BuildFile> sorted = build();
    std::sort(sorted.begin(), sorted.end(),
              [](const BuildFile& a, const BuildFile& b) { return a.size > b.size; });
    unsigned processes = coreCount();
    std::vector<std::string> lists(processes);
    std::vector<size_t> loads(processes, 0);
    for (const BuildFile& file : sorted) {
        size_t lightest = std::min_element(loads.begin(), loads.end()) - loads.begin();
        loads[lightest] += file.size;
        lists[lightest] += " " + shellQuoted(file.path);
    }
    std::string command = "(";
    for (const std::string& list : lists) {
        command += "xz --format=lzma -" + std::to_string(kDefaultLzmaPreset) + " -c --" + list +
                   " > /dev/null & ";
    }
    return command + "wait)";
}

void publishXz(benchmark::State& state) {
    timeChildCommand(state, xzCommand(), buildBytes());
}
BENCHMARK(publishXz)->Name("publish/xz")->Apply(asComparison)->Repetitions(kRepetitions);

}  // namespace
