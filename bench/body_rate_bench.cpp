// VHttp against curl for one large body from nginx on loopback, each as a
// program of its own so that time, processor time and peak memory are the
// transfer's alone: this program run again with --fetch, streaming the body
// into a counter, beside curl writing it to /dev/null, taking turns.
//
//   body_rate_bench [--size MIB] [--runs N] [--quick]
//   body_rate_bench --fetch URL
//
// Defaults: 256 MiB, 5 runs; --quick: 64 MiB, 3 runs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/paths.h"
#include "bench/support/counting_sink.h"
#include "bench/support/figures.h"
#include "bench/support/fixed_random.h"
#include "bench/support/measured_run.h"
#include "bench/support/scratch_folder.h"
#include "net/vhttp.h"
#include "tests/support/nginx_server.h"

namespace {

constexpr int32_t kTimeoutMs = 10000;
constexpr double kGoal = 0.6;
constexpr double kMiB = 1 << 20;

int fetch(const std::string& url) {
    VHttp http;
    CountingSink sink;
    if (!http.requestUrlInto(sink, url, kTimeoutMs, 1, 0, -1)) {
        std::fprintf(stderr, "bench: %s\n", http.lastFailureText().c_str());
        return 1;
    }
    return 0;
}

bool writeRandomFile(const std::string& path, uint64_t size) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        return false;
    }
    FixedRandom random;
    std::vector<uint64_t> block(1 << 17);
    bool written = true;
    for (uint64_t left = size; written && left > 0;) {
        for (uint64_t& word : block) {
            word = random.next();
        }
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size() * 8));
        written = std::fwrite(block.data(), 1, n, out) == n;
        left -= n;
    }
    return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t mib = 256;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--fetch" && i + 1 < argc) {
            return fetch(argv[i + 1]);
        } else if (option == "--quick") {
            mib = 64;
            runs = 3;
        } else if (option == "--size" && i + 1 < argc) {
            mib = static_cast<uint64_t>(std::max(1, std::atoi(argv[++i])));
        } else if (option == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        }
    }
    const uint64_t size = mib << 20;
    const std::string site = scratchPath("site");
    std::filesystem::create_directories(site);
    if (!writeRandomFile(site + "/body.bin", size)) {
        std::fprintf(stderr, "bench: could not write the body\n");
        return 1;
    }
    NginxServer nginx(site);
    if (!nginx.ok()) {
        std::fprintf(stderr, "bench: nginx: %s\n", nginx.startError().c_str());
        return 1;
    }
    const std::string url = "http://" + nginx.hostPort() + "/body.bin";
    const std::string self = programFolder() + "body_rate_bench";
    std::vector<MeasuredRun> ours, curl;
    for (int run = 0; run < runs; ++run) {
        ours.push_back(runMeasured({self, "--fetch", url}, scratchPath("")));
        curl.push_back(runMeasured({"/usr/bin/curl", "-s", "--fail", "-o", "/dev/null", url},
                                   scratchPath("")));
    }
    const MeasuredRun o = medianRun(ours);
    const MeasuredRun c = medianRun(curl);
    if (!o.ok || !c.ok) {
        std::fprintf(stderr, "bench: a transfer failed\n");
        return 1;
    }
    const double body = static_cast<double>(size);
    printFigures(
        "A " + std::to_string(mib) + " MiB body from nginx on loopback (medians of " +
            std::to_string(runs) + " runs)",
        {atLeast("rate (MB/s)", body / o.seconds / 1e6, body / c.seconds / 1e6, "curl", kGoal),
         noted("CPU per MiB (ms)", o.cpuSeconds * 1000 / (body / kMiB),
               c.cpuSeconds * 1000 / (body / kMiB), "curl"),
         noted("peak memory (MiB)", o.peakMiB, c.peakMiB, "curl")});
    return 0;
}
