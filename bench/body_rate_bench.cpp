// VHttp against curl for one large body from nginx on loopback, over plain
// HTTP and over HTTPS, each as a program of its own so that time, processor
// time and peak memory are the transfer's alone: this program run again with
// --fetch, streaming the body into a counter, beside curl writing it to
// /dev/null, taking turns.
//
//   body_rate_bench [--size MIB] [--runs N] [--quick]
//   body_rate_bench --fetch URL [CA_FILE]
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
#include "net/tls_client.h"
#include "net/vhttp.h"
#include "tests/support/nginx_server.h"
#include "tests/support/test_certificates.h"

namespace {

constexpr int32_t kTimeoutMs = 10000;
constexpr double kGoal = 0.6;
constexpr double kHttpsGoal = 0.8;
constexpr double kMiB = 1 << 20;

// Runs in the child process: one request goes into the sink, and the outcome is left in the exit
// status, 0 or 1, with a failure's text on stderr. The authority is trusted before the client
// exists, so that an HTTPS request can accept the test server's certificate.
int fetch(const std::string& url, const std::string& caFile) {
    trustCaFile(caFile);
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
    // 1 << 17 words of 8 bytes make a 1 MiB block, refilled for each write, so memory stays at one
    // block whatever the size: a 256 MiB body takes 256 writes.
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
    // fclose stands first so that the file is closed even after a failed write. It also flushes
    // what is still buffered, so an error on the last bytes turns the result false too.
    return std::fclose(out) == 0 && written;
}

struct Medians {
    MeasuredRun ours;
    MeasuredRun curl;
};

// Both sides over url, taking turns; caFile: the authority an HTTPS server's
// certificate leads to.
Medians measure(const std::string& url, const std::string& caFile, int runs) {
    // The name must match the built binary, because the program starts itself again from its own
    // folder.
    const std::string self = programFolder() + "body_rate_bench";
    std::vector<std::string> fetchOurs = {self, "--fetch", url};
    std::vector<std::string> fetchCurl = {"/usr/bin/curl", "-s", "--fail", "-o", "/dev/null", url};
    if (!caFile.empty()) {
        fetchOurs.push_back(caFile);
        fetchCurl.insert(fetchCurl.end(), {"--cacert", caFile});
    }
    std::vector<MeasuredRun> ours, curl;
    // Alternating the two sides spreads a slow change in the machine's load over both, instead of
    // letting it fall on whichever ran last.
    for (int run = 0; run < runs; ++run) {
        ours.push_back(runMeasured(fetchOurs, scratchPath("")));
        curl.push_back(runMeasured(fetchCurl, scratchPath("")));
    }
    return {medianRun(ours), medianRun(curl)};
}

// Rates are in decimal megabytes and CPU is per binary MiB. A 256 MiB body (268435456 bytes) in
// 0.5 s gives about 537 MB/s, and 0.128 s of CPU over it gives 0.5 ms per MiB.
void addFigures(const std::string& over, const Medians& m, double body, double goal,
                std::vector<Figure>& figures) {
    figures.push_back(atLeast(over + "rate (MB/s)", body / m.ours.seconds / 1e6,
                              body / m.curl.seconds / 1e6, "curl", goal));
    figures.push_back(noted(over + "CPU per MiB (ms)", m.ours.cpuSeconds * 1000 / (body / kMiB),
                            m.curl.cpuSeconds * 1000 / (body / kMiB), "curl"));
    figures.push_back(noted(over + "peak memory (MiB)", m.ours.peakMiB, m.curl.peakMiB, "curl"));
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t mib = 256;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Returns before any file or server is made, so the measured child does nothing but the
        // transfer.
        if (option == "--fetch" && i + 1 < argc) {
            return fetch(argv[i + 1], i + 2 < argc ? argv[i + 2] : "");
        } else if (option == "--quick") {
            mib = 64;
            runs = 3;
        } else if (option == "--size" && i + 1 < argc) {
            // Options apply in the order given: --quick --size 128 means 128 MiB and 3 runs, while
            // the reverse order ends at 64 MiB. Text that is not a number reads as 0 and is raised
            // to 1.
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
    const std::string keys = scratchPath("keys");
    std::filesystem::create_directories(keys);
    // The certificate files must exist before the HTTPS server starts with them. The certificate
    // names the loopback address because curl checks it against the host in the URL.
    TestCertificates authority(keys, "bench-ca");
    const TestCertificates::Issued certificate = authority.issue("server", "IP:127.0.0.1");
    NginxOptions tls;
    tls.certificateFile = certificate.certificateFile;
    tls.keyFile = certificate.keyFile;
    NginxServer nginx(site);
    NginxServer secure(site, tls);
    for (const NginxServer* server : {&nginx, &secure}) {
        if (!server->ok()) {
            std::fprintf(stderr, "bench: nginx: %s\n", server->startError().c_str());
            return 1;
        }
    }
    const Medians plain = measure(nginx.url("/body.bin"), "", runs);
    const Medians https = measure(secure.url("/body.bin"), authority.caFile(), runs);
    for (const Medians* m : {&plain, &https}) {
        if (!m->ours.ok || !m->curl.ok) {
            std::fprintf(stderr, "bench: a transfer failed\n");
            return 1;
        }
    }
    std::vector<Figure> figures;
    const double body = static_cast<double>(size);
    addFigures("HTTP: ", plain, body, kGoal, figures);
    addFigures("HTTPS: ", https, body, kHttpsGoal, figures);
    printFigures("A " + std::to_string(mib) + " MiB body from nginx on loopback (medians of " +
                     std::to_string(runs) + " runs)",
                 figures);
    return 0;
}
