// An update of many small files over a link with latency (a proxy on
// loopback that holds every byte back for half the round trip each way),
// beside curl fetching the same server files in the same run: all at once
// with --parallel, and one after another over one kept connection. Then the
// same over HTTPS at 20 ms, with 8 fetches at once on both sides.
//
//   latency_update_bench [--data DIR] [--runs N] [--parallel N] [--quick]
//
// --quick: 100 files and one run, to try the bench out.
// --parallel: vela's fetches at once over plain HTTP (default 6, its own
// default; curl always runs 8).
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
#include "tests/support/test_certificates.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kRoundTripsMs[] = {20, 60};
constexpr double kGoalAt20Ms = 1.3;
constexpr uint64_t kMeanFileBytes = 15400;  // 500 files make about 7.7 MB
constexpr char kCurlParallelMax[] = "8";
constexpr int32_t kHttpsRoundTripMs = 20;
constexpr char kHttpsParallel[] = "8";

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

// Where one pass of the bench fetches from, and how.
struct Pass {
    std::string scheme;  // "http" or "https"
    uint16_t serverPort;
    int32_t roundTripMs;
    std::string caFile;    // for https
    std::string parallel;  // vela's --parallel; empty: none
};

struct Folders {
    std::string root;
    std::string download;
    std::string scratch;
};

// vela update, curl --parallel and curl one at a time, taking turns; empty
// when a run failed.
std::vector<Side> measurePass(const Pass& pass, const std::vector<std::string>& names,
                              const Folders& folders, int runs) {
    LatencyProxy proxy(pass.serverPort, pass.roundTripMs);
    const std::string origin = pass.scheme + "://" + proxy.hostPort();
    const std::string config = folders.scratch + "/curl.txt";
    {
        std::ofstream out(config);
        for (const std::string& name : names) {
            out << "url = \"" << origin << "/ch/1/" << name << "\"\noutput = \"" << folders.download
                << "/" << name << "\"\n";
        }
    }
    std::vector<std::string> curl = {"/usr/bin/curl", "-s", "--fail", "--create-dirs"};
    std::vector<std::string> update = {velaProgram(), "update",        "-q", "--root", folders.root,
                                       "--server",    origin + "/ch/1"};
    if (!pass.caFile.empty()) {
        curl.insert(curl.end(), {"--cacert", pass.caFile});
        update.insert(update.end(), {"--ca-file", pass.caFile});
    }
    if (!pass.parallel.empty()) {
        update.insert(update.end(), {"--parallel", pass.parallel});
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
            fs::remove_all(folders.root);
            fs::remove_all(folders.download);
            fs::create_directories(folders.root);
            const int before = proxy.connectionCount();
            side.runs.push_back(runMeasured(side.command, folders.scratch));
            side.connections = proxy.connectionCount() - before;
            if (!side.runs.back().ok) {
                std::fprintf(stderr, "bench: %s failed over %s at %d ms\n", side.name.c_str(),
                             pass.scheme.c_str(), pass.roundTripMs);
                return {};
            }
        }
    }
    return sides;
}

// The figures of one pass; the time beside curl --parallel has a goal when
// goal > 0.
void addFigures(const std::string& at, const std::vector<Side>& sides, double goal,
                std::vector<Figure>& figures) {
    const MeasuredRun ours = medianRun(sides[0].runs);
    const MeasuredRun curlParallel = medianRun(sides[1].runs);
    const MeasuredRun curlOneByOne = medianRun(sides[2].runs);
    figures.push_back(
        goal > 0 ? atMost(at + "time (s)", ours.seconds, curlParallel.seconds, sides[1].name, goal)
                 : noted(at + "time (s)", ours.seconds, curlParallel.seconds, sides[1].name));
    figures.push_back(noted(at + "time (s)", ours.seconds, curlOneByOne.seconds, sides[2].name));
    figures.push_back(
        noted(at + "peak memory (MiB)", ours.peakMiB, curlParallel.peakMiB, sides[1].name));
    figures.push_back(
        noted(at + "CPU (s)", ours.cpuSeconds, curlParallel.cpuSeconds, sides[1].name));
    figures.push_back(
        noted(at + "connections", sides[0].connections, sides[1].connections, sides[1].name));
}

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
    const std::string keys = scratch + "/keys";
    fs::remove_all(keys);
    fs::create_directories(keys);
    TestCertificates authority(keys, "bench-ca");
    const TestCertificates::Issued certificate = authority.issue("server", "IP:127.0.0.1");
    NginxOptions tls;
    tls.certificateFile = certificate.certificateFile;
    tls.keyFile = certificate.keyFile;
    NginxServer secure(data + "/site", tls);
    for (const NginxServer* server : {&nginx, &secure}) {
        if (!server->ok()) {
            std::fprintf(stderr, "bench: nginx: %s\n", server->startError().c_str());
            return 1;
        }
    }
    const Folders folders{root, download, scratch};
    std::vector<Figure> figures;
    for (int32_t roundTripMs : kRoundTripsMs) {
        const std::vector<Side> sides =
            measurePass({"http", nginx.port(), roundTripMs, "", parallel ? parallelFetches : ""},
                        names, folders, runs);
        if (sides.empty()) {
            return 1;
        }
        addFigures(std::to_string(roundTripMs) + " ms RTT: ", sides,
                   roundTripMs == 20 ? kGoalAt20Ms : 0, figures);
    }
    const std::vector<Side> https =
        measurePass({"https", secure.port(), kHttpsRoundTripMs, authority.caFile(),
                     parallel ? kHttpsParallel : ""},
                    names, folders, runs);
    if (https.empty()) {
        return 1;
    }
    addFigures(
        "HTTPS, " + std::to_string(kHttpsRoundTripMs) + " ms RTT, " + kHttpsParallel + " at once: ",
        https, kGoalAt20Ms, figures);
    fs::remove_all(root);
    fs::remove_all(download);
    printFigures(
        "Small files through a latency proxy (medians of " + std::to_string(runs) + " runs)",
        figures);
    return 0;
}
