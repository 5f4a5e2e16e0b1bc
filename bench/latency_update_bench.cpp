// An update of many small files over a link with latency (a proxy on
// loopback that holds every byte back for half the round trip each way),
// beside curl fetching the same server files in the same run: all at once
// with --parallel, and one after another over one kept connection.
//
//   latency_update_bench [--data DIR] [--runs N] [--parallel N] [--quick]
//
// --quick: 100 files and one run, to try the bench out.
// --parallel: vela's fetches at once (default 6, its own default; curl
// always runs 8).
//
// The build folder and the version `vela publish` makes of it are kept below
// DIR (default: bench-data in the build folder) for later runs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/paths.h"
#include "bench/support/figures.h"
#include "bench/support/measured_run.h"
#include "bench/version_maker.h"
#include "platform/process.h"
#include "tests/support/latency_proxy.h"
#include "tests/support/nginx_server.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kRoundTripsMs[] = {20, 60};
constexpr double kGoalAt20Ms = 1.3;
constexpr uint64_t kMeanFileBytes = 15400;  // 500 files make about 7.7 MB
constexpr char kCurlParallelMax[] = "8";

std::string velaProgram() {
    return programFolder() + "../bin/vela";
}

// Text-like files of mixed small sizes in a few folders, then the version
// vela publish makes of them; nothing when it is there from an earlier run.
bool publishVersion(const std::string& data, int files) {
    if (fs::exists(data + "/site/ch/1/s3ver.dat")) {
        return true;
    }
    fs::remove_all(data);
    FixedRandom sizes;
    FixedRandom random;
    int index = 0;
    for (uint64_t size : mixedSizes(sizes, files, kMeanFileBytes * files)) {
        const std::string path =
            data + "/build/d" + std::to_string(index % 20) + "/f" + std::to_string(index) + ".txt";
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << benchContents(random, size, true);
        ++index;
    }
    return platform::runAndWait(
               {velaProgram(), "publish", data + "/build", data + "/site/ch", "--version", "1"})
               .exitStatus == 0;
}

// Every file of the version folder, below it.
std::vector<std::string> serverFiles(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(fs::relative(entry.path(), folder).string());
        }
    }
    return files;
}

// Whether this vela fetches items in parallel, as its help says.
bool velaHasParallel(const std::string& scratch) {
    const std::string help = scratch + "/update-help.txt";
    platform::runAndWait(
        {"/bin/sh", "-c", "\"$0\" update --help > \"$1\" 2>&1", velaProgram(), help});
    std::ifstream in(help);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("--parallel") != std::string::npos;
}

struct Side {
    std::string name;
    std::vector<std::string> command;
    std::vector<MeasuredRun> runs;
    int connections = 0;  // through the proxy, in the last run
};

}  // namespace

int main(int argc, char** argv) {
    std::string data = programFolder() + "../bench-data";
    int runs = 3;
    int files = 500;
    std::string parallelFetches = "6";
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--quick") {
            files = 100;
            runs = 1;
        } else if (option == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (option == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (option == "--parallel" && i + 1 < argc) {
            parallelFetches = std::to_string(std::max(1, std::atoi(argv[++i])));
        }
    }
    fs::create_directories(data);
    data = fs::canonical(data).string() + "/latency-" + std::to_string(files);
    if (!publishVersion(data, files)) {
        std::fprintf(stderr, "bench: vela publish failed\n");
        return 1;
    }
    const std::vector<std::string> names = serverFiles(data + "/site/ch/1");
    uint64_t wireBytes = 0;
    for (const std::string& name : names) {
        wireBytes += fs::file_size(data + "/site/ch/1/" + name);
    }
    const std::string root = data + "/root";
    const std::string download = data + "/download";
    const std::string scratch = data + "/scratch";
    fs::create_directories(scratch);
    const bool parallel = velaHasParallel(scratch);
    std::printf("bench: %d files, %zu on the server (%.2f MB), %d runs; vela update %s\n", files,
                names.size(), static_cast<double>(wireBytes) / 1e6, runs,
                parallel ? ("--parallel " + parallelFetches).c_str()
                         : "has no --parallel: fetches one item at a time");
    std::fflush(stdout);

    NginxServer nginx(data + "/site");
    if (!nginx.ok()) {
        std::fprintf(stderr, "bench: nginx: %s\n", nginx.startError().c_str());
        return 1;
    }
    std::vector<Figure> figures;
    for (int32_t roundTripMs : kRoundTripsMs) {
        LatencyProxy proxy(nginx.port(), roundTripMs);
        const std::string config = scratch + "/curl.txt";
        {
            std::ofstream out(config);
            for (const std::string& name : names) {
                out << "url = \"http://" << proxy.hostPort() << "/ch/1/" << name
                    << "\"\noutput = \"" << download << "/" << name << "\"\n";
            }
        }
        const std::vector<std::string> curl = {"/usr/bin/curl", "-s", "--fail", "--create-dirs"};
        std::vector<std::string> update = {
            velaProgram(), "update", "-q", "--root", root, "--server", proxy.hostPort() + "/ch/1"};
        if (parallel) {
            update.insert(update.end(), {"--parallel", parallelFetches});
        }
        std::vector<Side> sides = {
            {"vela update", update, {}, 0},
            {"curl --parallel", curl, {}, 0},
            {"curl one at a time", curl, {}, 0},
        };
        sides[1].command.insert(sides[1].command.end(),
                                {"--parallel", "--parallel-max", kCurlParallelMax});
        for (Side* side : {&sides[1], &sides[2]}) {
            side->command.insert(side->command.end(), {"-K", config});
        }
        for (int run = 0; run < runs; ++run) {
            for (Side& side : sides) {
                fs::remove_all(root);
                fs::remove_all(download);
                fs::create_directories(root);
                const int before = proxy.connectionCount();
                side.runs.push_back(runMeasured(side.command, scratch));
                side.connections = proxy.connectionCount() - before;
                if (!side.runs.back().ok) {
                    std::fprintf(stderr, "bench: %s failed at %d ms\n", side.name.c_str(),
                                 roundTripMs);
                    return 1;
                }
            }
        }
        const MeasuredRun ours = medianRun(sides[0].runs);
        const MeasuredRun curlParallel = medianRun(sides[1].runs);
        const MeasuredRun curlOneByOne = medianRun(sides[2].runs);
        const std::string at = std::to_string(roundTripMs) + " ms RTT: ";
        if (roundTripMs == 20) {
            figures.push_back(atMost(at + "time (s)", ours.seconds, curlParallel.seconds,
                                     sides[1].name, kGoalAt20Ms));
        } else {
            figures.push_back(
                noted(at + "time (s)", ours.seconds, curlParallel.seconds, sides[1].name));
        }
        figures.push_back(
            noted(at + "time (s)", ours.seconds, curlOneByOne.seconds, sides[2].name));
        figures.push_back(
            noted(at + "peak memory (MiB)", ours.peakMiB, curlParallel.peakMiB, sides[1].name));
        figures.push_back(
            noted(at + "CPU (s)", ours.cpuSeconds, curlParallel.cpuSeconds, sides[1].name));
        figures.push_back(
            noted(at + "connections", sides[0].connections, sides[1].connections, sides[1].name));
    }
    fs::remove_all(root);
    fs::remove_all(download);
    printFigures(
        "Small files through a latency proxy (medians of " + std::to_string(runs) + " runs)",
        figures);
    return 0;
}
