// Six transfers on six threads sharing one TransferPacer, as the engine's
// parallel item fetches share one, each fetching a file from nginx on
// loopback under one speed limit: how closely their summed rate holds it.
//
//   throttle_bench [--seconds N] [--quick]
//
// Each limit runs for about N seconds (default 10; --quick: 4).
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/counting_sink.h"
#include "bench/support/figures.h"
#include "bench/support/scratch_folder.h"
#include "net/transfer_pacer.h"
#include "net/vhttp.h"
#include "tests/support/nginx_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTransfers = 6;
constexpr uint32_t kLimitsKiB[] = {200, 2048};
constexpr double kGoal = 0.05;
constexpr int32_t kTimeoutMs = 10000;
constexpr auto kSampleEvery = std::chrono::milliseconds(5);

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Outcome {
    bool ok = true;
    double wholeRate = 0;  // all bytes over the time until the last transfer ended
    // While the second and third quarters of the bytes arrived: away from
    // the start's burst and the end's stragglers.
    double steadyRate = 0;
    double firstDone = 0;  // seconds until the first transfer ended
    double lastDone = 0;
};

struct Reading {
    double seconds;
    uint64_t bytes;
};

// Bytes per second fitted by least squares to the readings from `from` bytes
// to `to`: the readout climbs in steps of a block, and a fit over many steps
// does not depend on where within a step a reading fell. 0 when there are too
// few readings.
double slope(const std::vector<Reading>& readings, uint64_t from, uint64_t to) {
    double n = 0, t = 0, b = 0, tt = 0, tb = 0;
    for (const Reading& r : readings) {
        if (r.bytes >= from && r.bytes <= to) {
            const double bytes = static_cast<double>(r.bytes);
            n += 1;
            t += r.seconds;
            b += bytes;
            tt += r.seconds * r.seconds;
            tb += r.seconds * bytes;
        }
    }
    const double spread = n * tt - t * t;
    return n < 3 || spread <= 0 ? 0 : (n * tb - t * b) / spread;
}

Outcome runAt(const std::string& url, uint64_t fileSize, uint32_t limit) {
    TransferPacer pacer;
    pacer.setLimit(limit);
    pacer.restartReadout();
    const uint64_t total = fileSize * kTransfers;
    std::vector<double> done(kTransfers, 0);
    std::vector<char> ok(kTransfers, 0);
    std::atomic<int> running{kTransfers};
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < kTransfers; ++i) {
        threads.emplace_back([&, i] {
            VHttp http;
            http.setPacer(&pacer);
            CountingSink sink;
            ok[i] = http.requestUrlInto(sink, url, kTimeoutMs, 1, 0, -1) && sink.bytes == fileSize;
            done[i] = secondsSince(start);
            --running;
        });
    }
    std::vector<Reading> readings;
    while (running > 0) {
        std::this_thread::sleep_for(kSampleEvery);
        readings.push_back({secondsSince(start), pacer.readout().bytes});
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    Outcome outcome;
    outcome.ok = std::all_of(ok.begin(), ok.end(), [](char o) { return o != 0; });
    outcome.steadyRate = slope(readings, total / 4, total * 3 / 4);
    if (!outcome.ok || outcome.steadyRate <= 0) {
        outcome.ok = false;
        return outcome;
    }
    outcome.firstDone = *std::min_element(done.begin(), done.end());
    outcome.lastDone = *std::max_element(done.begin(), done.end());
    outcome.wholeRate = static_cast<double>(total) / outcome.lastDone;
    return outcome;
}

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--quick") {
            seconds = 4;
        } else if (option == "--seconds" && i + 1 < argc) {
            seconds = std::max(1, std::atoi(argv[++i]));
        }
    }
    const std::string site = scratchPath("site");
    std::filesystem::create_directories(site);
    NginxServer nginx(site);
    if (!nginx.ok()) {
        std::fprintf(stderr, "bench: nginx: %s\n", nginx.startError().c_str());
        return 1;
    }
    std::vector<Figure> figures;
    for (uint32_t kib : kLimitsKiB) {
        const uint32_t limit = kib * 1024;
        const uint64_t fileSize = uint64_t{limit} * seconds / kTransfers;
        const std::string name = "body-" + std::to_string(kib) + ".bin";
        std::ofstream(site + "/" + name, std::ios::binary)
            << std::string(static_cast<size_t>(fileSize), 'v');
        std::printf("bench: %d transfers of %.0f KiB at %u KiB/s together\n", kTransfers,
                    static_cast<double>(fileSize) / 1024, kib);
        std::fflush(stdout);
        const Outcome outcome = runAt("http://" + nginx.hostPort() + "/" + name, fileSize, limit);
        if (!outcome.ok) {
            std::fprintf(stderr, "bench: a transfer failed at %u KiB/s\n", kib);
            return 1;
        }
        const std::string at = std::to_string(kib) + " KiB/s: ";
        figures.push_back(
            within(at + "summed rate (KiB/s)", outcome.wholeRate / 1024, kib, "the limit", kGoal));
        figures.push_back(within(at + "steady summed rate (KiB/s)", outcome.steadyRate / 1024, kib,
                                 "the limit", kGoal));
        figures.push_back(
            noted(at + "first / last done (s)", outcome.firstDone, outcome.lastDone, "last"));
    }
    printFigures(std::to_string(kTransfers) + " transfers sharing one pacer", figures);
    std::printf("peak memory of this program: %.1f MiB\n", peakMiB());
    return 0;
}
