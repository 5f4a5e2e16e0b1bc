// Publishing a game build against `xz --format=lzma` at the same preset, one
// xz process per core over the same files split evenly: the work that
// packing items needs at the least, done by the standard tool.
//
//   publish_bench [MiB] [files]      (64 MiB in 300 files by default)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tools/publish/file_bytes.h"
#include "tools/publish/lzma_alone_encoder.h"
#include "tools/publish/parallel_tasks.h"
#include "tools/publish/publisher.h"

namespace fs = std::filesystem;

namespace {

// Game data is a mix: text and tables pack well, meshes somewhat, and
// pictures or sounds packed by their own formats not at all. The generator's
// raw output is fixed by the standard, so every run sees the same build.
std::string makeContent(std::mt19937& random, size_t size, int kind) {
    static const char* const kWords[] = {"lantern", "ash",  "quest", "sword", "npc", "map",
                                         "level",   "item", "gold",  "spell", "=",   "\n"};
    std::string bytes;
    bytes.reserve(size);
    uint16_t sample = 0;
    while (bytes.size() < size) {
        switch (kind) {
            case 0:
                bytes += kWords[random() % 12];
                bytes += ' ';
                break;
            case 1:
                // Slowly changing 16-bit samples, like vertex data.
                sample = static_cast<uint16_t>(sample + random() % 64 - 32);
                bytes += static_cast<char>(sample & 0xFF);
                bytes += static_cast<char>(sample >> 8);
                break;
            default:
                bytes += static_cast<char>(random());
        }
    }
    bytes.resize(size);
    return bytes;
}

struct BuildFile {
    std::string path;
    size_t size;
};

std::vector<BuildFile> writeBuild(const std::string& folder, size_t totalBytes, int fileCount) {
    std::mt19937 random(20260101);
    std::vector<double> weights;
    double sum = 0;
    for (int i = 0; i < fileCount; ++i) {
        // Sizes spread over three orders of magnitude, as in real builds.
        weights.push_back(std::pow(1000.0, (random() % 1000) / 1000.0));
        sum += weights.back();
    }
    std::vector<BuildFile> files;
    for (int i = 0; i < fileCount; ++i) {
        size_t size = static_cast<size_t>(totalBytes * weights[i] / sum);
        std::string path =
            "data/set" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".bin";
        fs::create_directories(fs::path(folder + "/" + path).parent_path());
        std::string bytes = makeContent(random, size, i % 10 < 4 ? 0 : i % 10 < 7 ? 1 : 2);
        writeFileBytes(folder + "/" + path, bytes.data(), bytes.size());
        files.push_back({folder + "/" + path, size});
    }
    return files;
}

double secondsOf(const std::function<bool()>& work) {
    auto start = std::chrono::steady_clock::now();
    if (!work()) {
        std::fprintf(stderr, "publish_bench: a run failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One xz per core, each over a share of about equal bytes (largest first,
// each to the lightest share), all at once.
bool runXz(const std::vector<BuildFile>& files, unsigned processes, const std::string& out) {
    std::vector<BuildFile> sorted = files;
    std::sort(sorted.begin(), sorted.end(),
              [](const BuildFile& a, const BuildFile& b) { return a.size > b.size; });
    std::vector<std::string> lists(processes);
    std::vector<size_t> loads(processes, 0);
    for (const BuildFile& file : sorted) {
        size_t lightest = std::min_element(loads.begin(), loads.end()) - loads.begin();
        loads[lightest] += file.size;
        lists[lightest] += " '" + file.path + "'";
    }
    std::string command;
    for (unsigned i = 0; i < processes; ++i) {
        command += "xz --format=lzma -" + std::to_string(kDefaultLzmaPreset) + " -c --" + lists[i] +
                   " > '" + out + "/xz" + std::to_string(i) + ".lzma' & ";
    }
    command += "wait";
    return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    int fileCount = argc > 2 ? std::atoi(argv[2]) : 300;
    std::string work = (fs::temp_directory_path() / "vela-publish-bench").string();
    fs::remove_all(work);
    std::vector<BuildFile> files = writeBuild(work + "/build", megabytes << 20, fileCount);
    fs::create_directories(work + "/xz");
    unsigned cores = coreCount();

    double xzSeconds = secondsOf([&] { return runXz(files, cores, work + "/xz"); });
    PublishOptions options;
    options.buildFolder = work + "/build";
    options.channelFolder = work + "/channel";
    options.versionId = "1";
    options.workers = cores;
    PublishReport report;
    std::string error;
    double publishSeconds = secondsOf([&] {
        bool published = publishBuild(options, report, error);
        if (!published) {
            std::fprintf(stderr, "publish_bench: %s\n", error.c_str());
        }
        return published;
    });

    uint64_t xzBytes = 0;
    for (unsigned i = 0; i < cores; ++i) {
        xzBytes += fs::file_size(work + "/xz/xz" + std::to_string(i) + ".lzma");
    }
    std::printf("build: %zu MiB in %d files; %u cores; preset %u\n", megabytes, fileCount, cores,
                kDefaultLzmaPreset);
    std::printf("xz --format=lzma x%u: %.2f s, %llu bytes\n", cores, xzSeconds,
                static_cast<unsigned long long>(xzBytes));
    std::printf("vela publish:        %.2f s, %llu bytes\n", publishSeconds,
                static_cast<unsigned long long>(report.publishedBytes));
    std::printf("publish / xz time: %.2f (goal: at most 1.20)\n", publishSeconds / xzSeconds);
    fs::remove_all(work);
    return 0;
}
