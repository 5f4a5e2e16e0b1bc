#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/mem_stream.h"
#include "bench/support/comparison.h"
#include "bench/support/counting_sink.h"
#include "bench/support/scratch_folder.h"
#include "net/vhttp.h"
#include "platform/socket.h"
#include "tests/support/latency_proxy.h"
#include "tests/support/nginx_server.h"

// VHttp against nginx on loopback: its throughput and processor time beside
// curl's, what small reads and fixed socket buffers cost (measured with plain
// read loops that vary one at a time), many small files over a kept
// connection through a latency-adding proxy beside one curl process doing the
// same, how closely it holds a speed limit, and a pause in the middle of a
// transfer.

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t kMiB = 1 << 20;
constexpr int64_t kBigSize = 256 * kMiB;
constexpr int kRepetitions = 3;  // a VHttp run of 256 MiB takes seconds
constexpr int32_t kTimeoutMs = 10000;
constexpr uint32_t kThrottleWindows = 10;  // seconds at the limit
constexpr int kSmallFiles = 500;
constexpr int64_t kSmallFileSize = 1800;  // about the mean of a real version's small files
constexpr int32_t kRoundTripMs = 20;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The files under one scratch folder, served by one nginx for the whole run.
class Site {
  public:
    static Site& get() {
        static Site site;
        return site;
    }

    bool ok() const { return server_ && server_->ok(); }
    uint16_t port() const { return server_->port(); }
    std::string url(const std::string& name) const {
        return "http://" + server_->hostPort() + "/" + name;
    }
    // A file of pseudo-random bytes, written on first use.
    std::string file(int64_t size) {
        const std::string name = "random-" + std::to_string(size) + ".bin";
        FILE* out = std::fopen(scratchPath("http/" + name).c_str(), "rb");
        if (out) {
            std::fclose(out);
            return name;
        }
        out = std::fopen(scratchPath("http/" + name).c_str(), "wb");
        std::vector<uint64_t> block(kMiB / sizeof(uint64_t));
        uint64_t state = 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(size);
        for (int64_t left = size; out && left > 0; left -= kMiB) {
            for (uint64_t& word : block) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                word = state;
            }
            std::fwrite(block.data(), 1, static_cast<size_t>(std::min(left, kMiB)), out);
        }
        return out && std::fclose(out) == 0 ? name : std::string();
    }

  private:
    Site() {
        std::filesystem::create_directories(scratchPath("http"));
        server_ = std::make_unique<NginxServer>(scratchPath("http"));
    }

    std::unique_ptr<NginxServer> server_;
};

bool siteReady(benchmark::State& state) {
    if (!Site::get().ok()) {
        state.SkipWithError("nginx did not start");
        return false;
    }
    return true;
}

// Processor time per MiB, for the report beside the throughputs.
void publishPerMiB(benchmark::State& state, int64_t bytes) {
    auto cpu = state.counters.find(kCpuSecondsCounter);
    if (cpu != state.counters.end()) {
        state.counters["cpu_ms_per_MiB"] = cpu->second.value * 1000 * kMiB / bytes;
    }
}

// ---- Throughput: VHttp beside curl and beside plain read loops ----------

// Streamed through a sink, as a caller that writes to a file or a decoder
// takes it.
void httpOurs(benchmark::State& state) {
    if (!siteReady(state)) {
        return;
    }
    const std::string url = Site::get().url(Site::get().file(kBigSize));
    timeOurs(state, kBigSize, [&] {
        VHttp http;
        CountingSink sink;
        return http.requestUrlInto(sink, url, kTimeoutMs, 1, 0, -1) && sink.bytes == kBigSize;
    });
    publishPerMiB(state, kBigSize);
}
BENCHMARK(httpOurs)->Name("http/ours")->Apply(asComparison)->Repetitions(kRepetitions);

// The whole body in one MemStream: the same transfer plus the first touch of
// 256 MiB of fresh memory (see freshBody256MiB).
void httpOursInMemory(benchmark::State& state) {
    if (!siteReady(state)) {
        return;
    }
    const std::string url = Site::get().url(Site::get().file(kBigSize));
    timeOurs(state, kBigSize, [&] {
        VHttp http;
        RefPtr<MemStream> body = http.requestUrl(url, kTimeoutMs, 1, 0, -1);
        return body && body->size() == kBigSize;
    });
    publishPerMiB(state, kBigSize);
}
BENCHMARK(httpOursInMemory)
    ->Name("httpInMemory")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void httpCurl(benchmark::State& state) {
    if (!siteReady(state)) {
        return;
    }
    const std::string url = Site::get().url(Site::get().file(kBigSize));
    timeChildCommand(state, "curl -s -f -o /dev/null " + shellQuoted(url), kBigSize);
    publishPerMiB(state, kBigSize);
}
BENCHMARK(httpCurl)->Name("http/curl")->Apply(asComparison)->Repetitions(kRepetitions);

struct ReadLoop {
    int32_t readSize;
    bool connectorBuffers;  // TcpConnector's 64 KiB receive and 32 KiB send buffers
};

// Where the read loops put the body: touched once up front, because on some
// machines (virtual ones above all) the first touch of fresh memory costs more
// than the transfer itself, and that cost is measured on its own below.
char* touchedBody() {
    static std::vector<char> body(static_cast<size_t>(kBigSize), 1);
    return body.data();
}

// One GET over a plain socket, the body copied once as VHttp does, but read
// with one receive per block and nothing else: no wait before each receive,
// no pause or throttle checks, no progress. The number of receives, or
// nothing when the transfer failed.
std::optional<int64_t> fetchWithReadLoop(const ReadLoop& loop, const std::string& path,
                                         int64_t bodySize) {
    platform::SocketHandle socket = platform::openTcpSocket();
    if (socket == platform::kNoSocket) {
        return std::nullopt;
    }
    if (loop.connectorBuffers) {
        platform::setSocketOption(socket, platform::SocketOption::kNoDelay, 1);
        platform::setSocketOption(socket, platform::SocketOption::kReceiveBuffer, 65536);
        platform::setSocketOption(socket, platform::SocketOption::kSendBuffer, 32768);
    }
    const std::string host = "127.0.0.1:" + std::to_string(Site::get().port());
    const std::string request = "GET /" + path + " HTTP/1.1\r\nHost: " + host +
                                "\r\nAccept: */*\r\nPragma: no-cache\r\n"
                                "Cache-Control: no-cache\r\nConnection: close\r\n\r\n";
    char* body = touchedBody();
    std::vector<char> block(static_cast<size_t>(loop.readSize));
    std::string head;
    bool headDone = false;
    int64_t received = 0;
    int64_t receives = 0;
    bool ok = platform::connectSocket(socket, {0x7F000001, Site::get().port()}) &&
              platform::sendBytes(socket, request.data(), static_cast<int32_t>(request.size())) ==
                  static_cast<int32_t>(request.size());
    while (ok) {
        int32_t n = platform::receive(socket, block.data(), loop.readSize);
        ++receives;
        if (n <= 0) {
            break;
        }
        const char* data = block.data();
        size_t size = static_cast<size_t>(n);
        if (!headDone) {
            head.append(data, size);
            size_t end = head.find("\r\n\r\n");
            if (end == std::string::npos) {
                continue;
            }
            headDone = true;
            size_t bodyStart = end + 4;
            data = head.data() + bodyStart;
            size = head.size() - bodyStart;
        }
        if (received + static_cast<int64_t>(size) > bodySize) {
            ok = false;
            break;
        }
        std::memcpy(body + received, data, size);
        received += static_cast<int64_t>(size);
    }
    platform::closeSocket(socket);
    if (!ok || received != bodySize) {
        return std::nullopt;
    }
    return receives;
}

void readLoop(benchmark::State& state, const ReadLoop& loop) {
    if (!siteReady(state)) {
        return;
    }
    const std::string path = Site::get().file(kBigSize);
    touchedBody();
    int64_t receives = 0;
    timeOurs(state, kBigSize, [&] {
        auto count = fetchWithReadLoop(loop, path, kBigSize);
        receives = count.value_or(0);
        return count.has_value();
    });
    publishPerMiB(state, kBigSize);
    state.counters["recv_per_MiB"] = static_cast<double>(receives) / (kBigSize / kMiB);
}

// Same buffers as TcpConnector, 1500-byte reads: what small blocks cost.
void loop1500(benchmark::State& state) {
    readLoop(state, {1500, true});
}
BENCHMARK(loop1500)->Name("http/loop1500")->Apply(asComparison)->Repetitions(kRepetitions);

// Same buffers, 64 KiB reads as VHttp makes them: what VHttp's own loop adds.
void loop64k(benchmark::State& state) {
    readLoop(state, {65536, true});
}
BENCHMARK(loop64k)->Name("http/loop64k")->Apply(asComparison)->Repetitions(kRepetitions);

// The system's own (self-tuning) buffers and 64 KiB reads: what the fixed
// 64 KiB receive buffer costs.
void loop64kSystemBuffers(benchmark::State& state) {
    readLoop(state, {65536, false});
}
BENCHMARK(loop64kSystemBuffers)
    ->Name("http/loop64kSysBuf")
    ->Apply(asComparison)
    ->Repetitions(kRepetitions);

// What VHttp's body buffer costs apart from the network: a fresh MemStream
// of the file's size, filled in 1500-byte blocks.
void freshBody(benchmark::State& state) {
    static const std::vector<char> block(1500, 7);
    for (auto _ : state) {
        const auto start = Clock::now();
        RefPtr<MemStream> body = MemStream::create(static_cast<uint32_t>(kBigSize));
        for (int64_t left = kBigSize; body && left > 0; left -= 1500) {
            body->write(static_cast<uint32_t>(std::min<int64_t>(left, 1500)), block.data());
        }
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        state.counters["ms_per_MiB"] = seconds * 1000 * kMiB / kBigSize;
    }
}
BENCHMARK(freshBody)
    ->Name("freshBody256MiB")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- Many small files over a link with latency -------------------------

// Every request pays the proxy's round trip; a new connection per file would
// pay it twice.
class SmallFiles {
  public:
    static SmallFiles& get() {
        static SmallFiles files;
        return files;
    }
    const std::vector<std::string>& names() const { return names_; }
    const LatencyProxy& proxy() const { return *proxy_; }
    std::string url(const std::string& name) const {
        return "http://" + proxy_->hostPort() + "/" + name;
    }

  private:
    SmallFiles() {
        std::filesystem::create_directories(scratchPath("http/small"));
        for (int i = 0; i < kSmallFiles; ++i) {
            std::string name = "small/" + std::to_string(i) + ".bin";
            FILE* out = std::fopen(scratchPath("http/" + name).c_str(), "wb");
            std::string bytes(static_cast<size_t>(kSmallFileSize), static_cast<char>(i));
            if (out) {
                std::fwrite(bytes.data(), 1, bytes.size(), out);
                std::fclose(out);
            }
            names_.push_back(name);
        }
        proxy_ = std::make_unique<LatencyProxy>(Site::get().port(), kRoundTripMs);
    }

    std::vector<std::string> names_;
    std::unique_ptr<LatencyProxy> proxy_;
};

void manySmallOurs(benchmark::State& state) {
    if (!siteReady(state)) {
        return;
    }
    SmallFiles& files = SmallFiles::get();
    const int before = files.proxy().connectionCount();
    timeOurs(state, kSmallFiles * kSmallFileSize, [&] {
        VHttp http;
        for (const std::string& name : files.names()) {
            RefPtr<MemStream> body = http.requestUrl(files.url(name), kTimeoutMs, 1, 0, -1);
            if (!body || body->size() != kSmallFileSize) {
                return false;
            }
        }
        return true;
    });
    state.counters["connections"] = files.proxy().connectionCount() - before;
}
BENCHMARK(manySmallOurs)->Name("manySmall20ms/ours")->Apply(asComparison)->Repetitions(1);

// One curl process, every URL in one run, so it keeps one connection.
void manySmallCurl(benchmark::State& state) {
    if (!siteReady(state)) {
        return;
    }
    SmallFiles& files = SmallFiles::get();
    const std::string config = scratchPath("http/small-urls.txt");
    FILE* out = std::fopen(config.c_str(), "w");
    for (const std::string& name : files.names()) {
        std::fprintf(out, "url = \"%s\"\noutput = \"/dev/null\"\n", files.url(name).c_str());
    }
    std::fclose(out);
    const int before = files.proxy().connectionCount();
    timeChildCommand(state, "curl -s -f --config " + shellQuoted(config),
                     kSmallFiles * kSmallFileSize);
    state.counters["connections"] = files.proxy().connectionCount() - before;
}
BENCHMARK(manySmallCurl)->Name("manySmall20ms/curl")->Apply(asComparison)->Repetitions(1);

// ---- Throttle accuracy ---------------------------------------------------

// Watches a running transfer from another thread through the readout, as
// the launcher's window does.
class TransferWatch {
  public:
    // Notes when the readout first reaches each whole multiple of step.
    TransferWatch(const VHttp& http, uint64_t step, uint32_t steps) : http_(http), step_(step) {
        reached_.resize(steps + 1);
        thread_ = std::thread([this] { run(); });
    }
    ~TransferWatch() { stop(); }
    // Takes a last look, so a step reached by the final block counts.
    void stop() {
        done_ = true;
        if (thread_.joinable()) {
            thread_.join();
            look();
        }
    }
    // Seconds from the watch's start to when the readout reached k * step.
    std::optional<double> reached(uint32_t k) const { return reached_[k]; }

  private:
    void run() {
        while (!done_) {
            look();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void look() {
        uint64_t bytes = http_.readoutBytes.load();
        for (size_t k = 1; k < reached_.size(); ++k) {
            if (!reached_[k] && bytes >= k * step_) {
                reached_[k] = secondsSince(start_);
            }
        }
    }

    const VHttp& http_;
    const Clock::time_point start_ = Clock::now();
    uint64_t step_;
    std::vector<std::optional<double>> reached_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Whole: the file's size over the whole transfer time. The first window's
// bytes come at once, so ten windows take nine seconds plus one burst.
// Steady: the rate between the first and the last window, what a long
// transfer approaches.
void throttle(benchmark::State& state) {
    if (!siteReady(state)) {
        return;
    }
    const uint32_t limit = static_cast<uint32_t>(state.range(0)) * 1024;
    const int64_t size = int64_t{limit} * kThrottleWindows;
    const std::string url = Site::get().url(Site::get().file(size));
    double whole = 0;
    double steady = 0;
    for (auto _ : state) {
        VHttp http;
        http.speedTracking = true;
        http.speedLimit = limit;
        const auto start = Clock::now();
        TransferWatch watch(http, limit, kThrottleWindows);
        RefPtr<MemStream> body = http.requestUrl(url, kTimeoutMs, 1, 0, -1);
        const double elapsed = secondsSince(start);
        state.SetIterationTime(elapsed);
        watch.stop();
        auto first = watch.reached(1);
        auto last = watch.reached(kThrottleWindows);
        if (!body || body->size() != size || !first || !last || *last <= *first) {
            state.SkipWithError("transfer failed");
            return;
        }
        whole = static_cast<double>(size) / elapsed;
        steady = static_cast<double>(limit) * (kThrottleWindows - 1) / (*last - *first);
    }
    state.counters["limit_KiBps"] = limit / 1024.0;
    state.counters["whole_KiBps"] = whole / 1024;
    state.counters["whole_err_pct"] = (whole / limit - 1) * 100;
    state.counters["steady_KiBps"] = steady / 1024;
    state.counters["steady_err_pct"] = (steady / limit - 1) * 100;
}
BENCHMARK(throttle)
    ->Name("throttle")
    ->Arg(200)
    ->Arg(2048)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// ---- Pause and continue --------------------------------------------------

// A throttled transfer paused for a second in its middle: how many bytes
// still arrive once paused (at most the block in hand), how soon bytes flow
// again after continuing, and whether the body is whole.
void pauseAndContinue(benchmark::State& state) {
    if (!siteReady(state)) {
        return;
    }
    constexpr uint32_t kLimit = 2 * kMiB;
    constexpr int64_t kSize = 6 * kMiB;
    constexpr auto kPauseAfter = std::chrono::milliseconds(1200);
    constexpr auto kPauseFor = std::chrono::milliseconds(1000);
    const std::string name = Site::get().file(kSize);
    FILE* expectedFile = std::fopen(scratchPath("http/" + name).c_str(), "rb");
    std::string expected(kSize, '\0');
    bool readExpected =
        expectedFile && std::fread(expected.data(), 1, kSize, expectedFile) == kSize;
    if (expectedFile) {
        std::fclose(expectedFile);
    }
    for (auto _ : state) {
        VHttp http;
        http.speedTracking = true;
        http.speedLimit = kLimit;
        RefPtr<MemStream> body;
        const auto start = Clock::now();
        std::thread worker(
            [&] { body = http.requestUrl(Site::get().url(name), kTimeoutMs, 1, 0, -1); });
        std::this_thread::sleep_for(kPauseAfter);
        const uint64_t beforePause = http.readoutBytes.load();
        http.setPaused(true);  // restarts the readout: it now counts bytes taken while paused
        std::this_thread::sleep_for(kPauseFor);
        const uint64_t whilePaused = http.readoutBytes.load();
        http.setPaused(false);
        const auto resumed = Clock::now();
        while (http.readoutBytes.load() == 0 && secondsSince(resumed) < 5) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double resumeMs = secondsSince(resumed) * 1000;
        worker.join();
        state.SetIterationTime(secondsSince(start));
        const bool whole = body && readExpected && body->size() == kSize &&
                           std::memcmp(body->data(), expected.data(), kSize) == 0;
        state.counters["before_pause_MiB"] = static_cast<double>(beforePause) / kMiB;
        state.counters["bytes_while_paused"] = static_cast<double>(whilePaused);
        state.counters["resume_ms"] = resumeMs;
        state.counters["body_whole"] = whole ? 1 : 0;
        if (!whole) {
            state.SkipWithError("body not whole after pause and continue");
        }
    }
}
BENCHMARK(pauseAndContinue)
    ->Name("pauseAndContinue")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
