// One update of a whole version from nginx on loopback into an empty folder,
// and the run over the installed folder that finds nothing to do, each
// measured against the pipeline limit in the same run: curl fetching the
// same bytes, xz unpacking the packed items and 7-Zip extracting the archive
// for the first; md5sum over the checked files for the second.
//
//   engine_update_bench [--data DIR] [--runs N] [--small]
//
// --small: a version of about 150 files and 10 MiB, to try the bench out.
//
// The version is made once below DIR (default: bench-data in the build
// folder) and kept for later runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "bench/version_maker.h"
#include "platform/process.h"
#include "tests/support/nginx_server.h"

namespace fs = std::filesystem;

namespace {

struct Measure {
    double seconds = 0;
    double peakMiB = 0;
};

// Wall time here; the peak resident size from GNU time, which waits for the
// command as its parent.
Measure measure(const std::vector<std::string>& command, const std::string& scratch) {
    const std::string stats = scratch + "/time.txt";
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", stats};
    timed.insert(timed.end(), command.begin(), command.end());
    const auto start = std::chrono::steady_clock::now();
    platform::ProcessOutcome outcome = platform::runAndWait(timed);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!outcome.exited || outcome.exitStatus != 0) {
        std::fprintf(stderr, "bench: %s failed (status %d)\n", command[0].c_str(),
                     outcome.exitStatus);
        std::exit(1);
    }
    long kilobytes = 0;
    std::ifstream(stats) >> kilobytes;
    return {elapsed.count(), static_cast<double>(kilobytes) / 1024.0};
}

Measure sequence(const std::vector<Measure>& steps) {
    Measure total;
    for (const Measure& step : steps) {
        total.seconds += step.seconds;
        total.peakMiB = std::max(total.peakMiB, step.peakMiB);
    }
    return total;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Scenario {
    const char* name;
    double goal;
    std::vector<Measure> engine, limit;
};

void print(const Scenario& s) {
    std::vector<double> engineTimes, limitTimes, engineMemory, limitMemory;
    for (size_t i = 0; i < s.engine.size(); ++i) {
        engineTimes.push_back(s.engine[i].seconds);
        limitTimes.push_back(s.limit[i].seconds);
        engineMemory.push_back(s.engine[i].peakMiB);
        limitMemory.push_back(s.limit[i].peakMiB);
    }
    const double ratio = median(engineTimes) / median(limitTimes);
    std::printf(
        "%-14s engine %7.3f s %7.1f MiB | limit %7.3f s %6.1f MiB | time ratio %.2f "
        "(goal %.2f: %s), memory ratio %.1f\n",
        s.name, median(engineTimes), median(engineMemory), median(limitTimes), median(limitMemory),
        ratio, s.goal, ratio <= s.goal ? "met" : "MISSED",
        median(engineMemory) / median(limitMemory));
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = programFolder() + "../bench-data";
    int runs = 3;
    BenchVersionShape shape;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--small") {
            shape = {100, 8ull << 20, 50, 2ull << 20};
        } else if (option == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (option == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        }
    }
    fs::create_directories(data);
    data = fs::canonical(data).string();
    std::printf("bench: making or finding the version in %s\n", data.c_str());
    std::fflush(stdout);
    const BenchVersion version = makeBenchVersion(data + "/site", shape);
    if (version.site.empty()) {
        std::fprintf(stderr, "bench: could not make the version\n");
        return 1;
    }
    NginxServer nginx(version.site);
    if (!nginx.ok()) {
        std::fprintf(stderr, "bench: nginx: %s\n", nginx.startError().c_str());
        return 1;
    }
    const std::string base = "http://" + nginx.hostPort() + version.versionPath + "/";
    const std::string root = data + "/root";
    const std::string download = data + "/download";
    const std::string scratch = data + "/scratch";
    fs::create_directories(scratch);

    // One curl for every file, each to its own name.
    const std::string curlConfig = scratch + "/curl.txt";
    std::vector<std::string> packedNames;
    {
        std::ofstream config(curlConfig);
        config << "url = \"" << base << "s3ver.dat\"\noutput = \"" << download << "/s3ver.dat\"\n";
        for (const std::string& file : version.itemFiles) {
            packedNames.push_back(download + "/" + fileNamePart(file) + ".lzma");
            config << "url = \"" << base << file << "\"\noutput = \"" << packedNames.back()
                   << "\"\n";
        }
        config << "url = \"" << base << version.archiveFile << "\"\noutput = \"" << download << "/"
               << version.archiveFile << "\"\n";
    }
    std::vector<std::string> unpack = {"/usr/bin/xz", "--format=lzma", "-d", "-f"};
    unpack.insert(unpack.end(), packedNames.begin(), packedNames.end());
    std::vector<std::string> checksum = {"/usr/bin/md5sum"};
    for (const std::string& file : version.itemFiles) {
        checksum.push_back(root + "/" + fileNamePart(file));
    }
    const std::vector<std::string> update = {
        programFolder() + "../bin/vela",       "update", "--root", root, "--server",
        nginx.hostPort() + version.versionPath};

    Scenario full{"full update", 1.3, {}, {}};
    Scenario nothing{"nothing to do", 1.1, {}, {}};
    std::printf(
        "bench: %zu packed items (%.0f MiB unpacked) and an archive of %.0f MiB, "
        "%d runs\n",
        version.itemFiles.size(), static_cast<double>(version.itemBytes) / 1048576.0,
        static_cast<double>(version.archiveContentBytes) / 1048576.0, runs);
    for (int run = 0; run < runs; ++run) {
        fs::remove_all(root);
        fs::remove_all(download);
        fs::create_directories(root);
        fs::create_directories(download);
        full.engine.push_back(measure(update, scratch));
        full.limit.push_back(
            sequence({measure({"/usr/bin/curl", "-s", "--fail", "-K", curlConfig}, scratch),
                      measure(unpack, scratch),
                      measure({"/usr/bin/7zz", "x", "-aoa", "-o" + download + "/extracted",
                               download + "/" + version.archiveFile},
                              scratch)}));
        nothing.engine.push_back(measure(update, scratch));
        nothing.limit.push_back(measure(checksum, scratch));
    }
    print(full);
    print(nothing);
    return 0;
}
