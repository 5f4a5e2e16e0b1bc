// A delta update through a latency proxy (20 ms round trips, 12.5 MB/s),
// beside the peers that bring an old file to a new one from a plain HTTP
// server in the same run: casync (chunk store, --seed) and zsync (rolling
// checksums, -i). Counted: the bytes nginx sent and the wall time.
//
//   delta_update_bench [--data DIR] [--runs N] [--parallel N] [--quick]
//
// Step 1: a game pack (asset blocks that do not compress and text tables
// that do) changes in 16 scattered 64 KiB places, gains 2 MiB in the middle
// and loses 1 MiB later on. Step 2: a 12 MiB file moves to another folder.
// Also noted, against a channel published --no-chunks (updates as they were
// before chunks): a run with nothing to do and a whole first install, and
// publishing against xz -6. --quick: a 16 MiB pack and one run. --parallel:
// vela's fetches at once (default: its own default).
//
// casync and zsync come from Debian (scripts/bench.sh installs them); a peer
// that is missing is left out.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/paths.h"
#include "bench/support/figures.h"
#include "bench/support/fixed_random.h"
#include "bench/support/measured_run.h"
#include "platform/process.h"
#include "tests/support/latency_proxy.h"
#include "tests/support/nginx_server.h"

namespace fs = std::filesystem;

namespace {

// The title printed at the end of Bench::measure spells out 20 ms and 12.5 MB/s as text, so a
// change to these two constants has to be made there as well.
constexpr int32_t kRoundTripMs = 20;
constexpr uint64_t kBytesPerSecond = 12'500'000;
constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kMovedFileBytes = 12 * kMiB;

std::string velaProgram() {
    return programFolder() + "../bin/vela";
}

// Looks at the same fixed /usr/bin path that the peer commands use, so a peer found elsewhere on
// PATH counts as missing.
bool present(const std::string& program) {
    return fs::exists("/usr/bin/" + program);
}

// Each byte is the top 8 bits of one 64-bit draw. The generator is taken by reference, so
// successive blocks continue its sequence, and adding a draw anywhere changes the blocks made
// after it.
std::string randomBlock(FixedRandom& random, uint64_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random.next() >> 56);
    }
    return bytes;
}

// Rows look like "48213,sword_ash,907". Whole rows are added until the size is reached, and the
// resize then cuts the last one to give the exact length.
std::string textTable(FixedRandom& random, uint64_t size) {
    static const char* const kWords[] = {"sword", "shield", "lantern", "ash",   "fire",
                                         "quest", "npc",    "gold",    "level", "item"};
    std::string text;
    while (text.size() < size) {
        text += std::to_string(random.next() % 100000) + "," + kWords[random.next() % 10] + "_" +
                kWords[random.next() % 10] + "," + std::to_string(random.next() % 1000) + "\n";
    }
    text.resize(size);
    return text;
}

// Asset blocks of 256 KiB to 1 MiB, and every third block a text table.
std::string gamePack(FixedRandom& random, uint64_t size) {
    std::string pack;
    while (pack.size() < size) {
        const uint64_t block = 256 * 1024 + random.next() % (768 * 1024);
        // A draw picks a text table one time in three on average, at a third of the block's
        // length. Text therefore makes up about a seventh of the pack: 1/3 of 1/3 against 2/3 of
        // random bytes.
        pack += random.next() % 3 == 0 ? textTable(random, block / 3) : randomBlock(random, block);
    }
    pack.resize(size);
    return pack;
}

// Works on its own copy, so the caller keeps the old pack. The pack must be larger than 64 KiB, or
// the range for the offsets below would be zero or wrap around.
std::string changedPack(FixedRandom& random, std::string pack) {
    for (int i = 0; i < 16; ++i) {
        const uint64_t at = random.next() % (pack.size() - 64 * 1024);
        // Old and new pieces have the same length, so these edits shift nothing; the places are
        // drawn independently and may overlap.
        pack.replace(at, 64 * 1024,
                     i % 2 ? randomBlock(random, 64 * 1024) : textTable(random, 64 * 1024));
    }
    // The insertion and the removal move everything behind them, which a comparison at fixed
    // offsets would see as changed. A 64 MiB pack grows to 66 MiB, loses 1 MiB starting at 49.5
    // MiB, and ends at 65 MiB.
    pack.insert(pack.size() / 2, randomBlock(random, kMiB) + textTable(random, kMiB));
    pack.erase(pack.size() * 3 / 4, kMiB);
    return pack;
}

void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    // The unnamed stream is closed at the end of this statement, so the content has been handed
    // over before a command reads the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

bool run(const std::vector<std::string>& command) {
    return platform::runAndWait(command).exitStatus == 0;
}

// An empty `previous` publishes a first version. Otherwise it names a version already published in
// the same channel, so version 1 has to go before version 2.
bool publish(const std::string& data, const std::string& channel, const std::string& build,
             const std::string& version, const std::string& previous, bool chunks) {
    std::vector<std::string> command = {velaProgram(), "publish", build, data + "/site/" + channel,
                                        "--version",   version};
    if (!previous.empty()) {
        command.insert(command.end(), {"--previous", data + "/site/" + channel + "/" + previous});
    }
    if (!chunks) {
        command.push_back("--no-chunks");
    }
    return run(command);
}

// Body bytes nginx logged since the log was `seen` bytes long.
uint64_t bytesSent(const NginxServer& nginx, size_t& seen) {
    const std::string log = nginx.accessLog();
    uint64_t total = 0;
    size_t at = seen;
    // Only lines ending in a newline are counted. A line still being written stays behind `seen`
    // and is read in full by the next call.
    for (size_t end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = log.substr(at, end - at);
        // Steps over the quoted request to the status, then to the number after it. For `"GET
        // /ch/2 HTTP/1.1" 206 65536`, `status` points at 206 and 65536 is added.
        const size_t status = line.find("\" ", line.find("\"GET ")) + 2;
        total += std::strtoull(line.c_str() + line.find(' ', status) + 1, nullptr, 10);
    }
    seen = at;
    return total;
}

struct Result {
    std::vector<MeasuredRun> runs;
    // The count of the latest run alone, while `runs` keeps every run for the median.
    uint64_t bytes = 0;
};

// Everything lives below data_. prepare() must succeed before measure() is called: it publishes
// the versions, makes the starting installs and starts nginx and the proxy, and until then
// server() has no proxy to ask for an address.
class Bench {
  public:
    Bench(std::string data, int runs, std::string parallel)
        : data_(std::move(data)), runs_(runs), parallel_(std::move(parallel)) {}

    bool prepare(uint64_t packBytes);
    int measure();

  private:
    // Runs `command` runs_ times, each after `reset`, through the proxy.
    template <typename Reset>
    bool measureSide(const std::string& name, const std::vector<std::string>& command, Reset reset,
                     Result& result);
    // The folder is removed first because a recursive copy would leave behind files that only the
    // previous run had installed.
    void resetInstall(const std::string& from) {
        fs::remove_all(root());
        fs::copy(from, root(), fs::copy_options::recursive);
    }
    std::string root() const { return data_ + "/root"; }
    std::string server(const std::string& path) const { return proxy_->hostPort() + path; }

    std::string data_;
    int runs_;
    std::string parallel_;  // vela's fetches at once; its own default when empty
    uint64_t packBytes_ = 0;
    double publishSeconds_ = 0;
    double xzSeconds_ = 0;
    std::unique_ptr<NginxServer> nginx_;
    // Declared after nginx_, so it is destroyed first and the proxy never outlives the server it
    // forwards to.
    std::unique_ptr<LatencyProxy> proxy_;
    // Offset into nginx's access log up to which lines have been counted, shared by all the sides
    // measured.
    size_t logSeen_ = 0;
};

bool Bench::prepare(uint64_t packBytes) {
    packBytes_ = packBytes;
    // Deletes the whole folder, whatever is in it. main passes a "delta" subfolder for this
    // reason, so the rest of the --data folder is left alone.
    fs::remove_all(data_);
    FixedRandom random;
    const std::string oldPack = gamePack(random, packBytes);
    const std::string newPack = changedPack(random, oldPack);
    const std::string moved = randomBlock(random, kMovedFileBytes);
    writeFile(data_ + "/v1/data/pack.dat", oldPack);
    writeFile(data_ + "/v2/data/pack.dat", newPack);
    writeFile(data_ + "/m1/music/theme.ogg", moved);
    // The same bytes under another path, so that the second version differs from the first only in
    // where the file lies.
    writeFile(data_ + "/m2/sound/theme.ogg", moved);
    for (bool chunks : {true, false}) {
        const std::string channel = chunks ? "ch" : "plain";
        if (!publish(data_, channel, data_ + "/v1", "1", "", chunks)) {
            return false;
        }
        // Spelled out instead of calling publish(), because this step is timed with runMeasured.
        // Only the chunked channel's time is kept, to be set against xz.
        std::vector<std::string> second = {
            velaProgram(), "publish", data_ + "/v2", data_ + "/site/" + channel,
            "--version",   "2",       "--previous",  data_ + "/site/" + channel + "/1"};
        if (!chunks) {
            second.push_back("--no-chunks");
        }
        const MeasuredRun published = runMeasured(second, data_);
        if (!published.ok) {
            return false;
        }
        if (chunks) {
            publishSeconds_ = published.seconds;
        }
    }
    // The shell takes the argument after the script as $0, which keeps the path out of the script
    // text and its quoting. The output is discarded, so the time is that of reading and
    // compressing.
    const MeasuredRun xz = runMeasured(
        {"/bin/sh", "-c", "xz -6 -T1 -c \"$0\" > /dev/null", data_ + "/v2/data/pack.dat"}, data_);
    xzSeconds_ = xz.seconds;
    if (!publish(data_, "mv", data_ + "/m1", "1", "", true) ||
        !publish(data_, "mv", data_ + "/m2", "2", "1", true)) {
        return false;
    }
    // The peers' server files for the new pack, and their seeds: the old one.
    const std::string peers = data_ + "/site/peers";
    fs::create_directories(peers);
    if (present("zsyncmake") && !run({"/usr/bin/zsyncmake", "-u", "pack.dat", "-o",
                                      peers + "/pack.dat.zsync", data_ + "/v2/data/pack.dat"})) {
        return false;
    }
    // zsyncmake was given the relative URL "pack.dat", so the pack has to lie beside the .zsync
    // file. The copy also lets zsync fetch its data through the same proxy as its control file.
    fs::copy_file(data_ + "/v2/data/pack.dat", peers + "/pack.dat");
    if (present("casync") &&
        !run({"/usr/bin/casync", "make", "--compression=zstd", "--chunk-size=16384:65536:262144",
              "--store=" + peers + "/store.castr", peers + "/pack.caibx",
              data_ + "/v2/data/pack.dat"})) {
        return false;
    }
    nginx_ = std::make_unique<NginxServer>(data_ + "/site");
    if (!nginx_->ok()) {
        std::fprintf(stderr, "bench: nginx: %s\n", nginx_->startError().c_str());
        return false;
    }
    // Needs nginx's port, so it can only be made once the server is running.
    proxy_ = std::make_unique<LatencyProxy>(nginx_->port(), kRoundTripMs, kBytesPerSecond);
    // The installs each update starts from, made straight from nginx.
    for (const auto& [folder, path] :
         std::vector<std::pair<std::string, std::string>>{{"ch1", "/ch/1"},
                                                          {"plain1", "/plain/1"},
                                                          {"mv1", "/mv/1"},
                                                          {"ch2", "/ch/2"},
                                                          {"plain2", "/plain/2"}}) {
        // Folder names join channel and version, as "ch1" for /ch/1, and measure() builds the same
        // names when it resets an install. These downloads skip the proxy and so are not slowed by
        // its latency.
        fs::create_directories(data_ + "/" + folder);
        if (!run({velaProgram(), "update", "-q", "--root", data_ + "/" + folder, "--server",
                  nginx_->hostPort() + path})) {
            return false;
        }
    }
    return true;
}

// The reset runs before the measured command starts, so its copying is not part of the time. The
// first failure ends the side, since a failed run has no figures worth comparing.
template <typename Reset>
bool Bench::measureSide(const std::string& name, const std::vector<std::string>& command,
                        Reset reset, Result& result) {
    for (int i = 0; i < runs_; ++i) {
        reset();
        // The result is dropped on purpose: the call moves logSeen_ past whatever was logged
        // earlier, such as the installs made in prepare(), so that the call after the run counts
        // that run alone.
        bytesSent(*nginx_, logSeen_);
        result.runs.push_back(runMeasured(command, data_));
        result.bytes = bytesSent(*nginx_, logSeen_);
        if (!result.runs.back().ok) {
            std::fprintf(stderr, "bench: %s failed\n", name.c_str());
            return false;
        }
    }
    return true;
}

int Bench::measure() {
    const std::string oldPack = data_ + "/v1/data/pack.dat";
    const std::string out = data_ + "/peer-out.dat";
    // Both the install folder and the server address are read when the lambda is called, and the
    // address is the proxy's, so every update measured here pays the link's latency.
    const auto update = [&](const std::string& path) {
        return std::vector<std::string>{velaProgram(), "update",   "-q",        "--root",
                                        root(),        "--server", server(path)};
    };
    Result vela;
    if (!measureSide(
            "vela update", update("/ch/2"), [&] { resetInstall(data_ + "/ch1"); }, vela)) {
        return 1;
    }
    std::vector<std::pair<std::string, Result>> peers;
    if (present("zsync")) {
        peers.push_back({"zsync -i", {}});
        // The reference into `peers` stays valid because nothing is added to the vector until
        // measureSide returns. Removing the output before each run keeps an earlier result from
        // shortening the work.
        if (!measureSide(
                "zsync",
                {"/usr/bin/zsync", "-q", "-i", oldPack, "-o", out,
                 "http://" + server("/peers/pack.dat.zsync")},
                [&] { fs::remove(out); }, peers.back().second)) {
            return 1;
        }
    }
    if (present("casync")) {
        peers.push_back({"casync extract --seed", {}});
        if (!measureSide(
                "casync",
                {"/usr/bin/casync", "extract", "--seed=" + oldPack,
                 "--store=http://" + server("/peers/store.castr"),
                 "http://" + server("/peers/pack.caibx"), out},
                [&] { fs::remove(out); }, peers.back().second)) {
            return 1;
        }
    }
    const MeasuredRun ours = medianRun(vela.runs);
    const uint64_t newPackBytes = fs::file_size(data_ + "/v2/data/pack.dat");
    std::vector<Figure> figures;
    // Without this check both searches would return end() when no peer is installed. The fewest
    // bytes and the shortest time are looked up separately, so the two goals may be set by
    // different peers.
    if (!peers.empty()) {
        auto best = std::min_element(peers.begin(), peers.end(), [](const auto& a, const auto& b) {
            return a.second.bytes < b.second.bytes;
        });
        auto fastest =
            std::min_element(peers.begin(), peers.end(), [](const auto& a, const auto& b) {
                return medianRun(a.second.runs).seconds < medianRun(b.second.runs).seconds;
            });
        figures.push_back(atMost("step 1: bytes sent (MB)", vela.bytes / 1e6,
                                 best->second.bytes / 1e6, best->first, 1.0));
        figures.push_back(atMost("step 1: time (s)", ours.seconds,
                                 medianRun(fastest->second.runs).seconds, fastest->first, 1.0));
        for (const auto& [name, result] : peers) {
            figures.push_back(
                noted("step 1: bytes sent (MB)", vela.bytes / 1e6, result.bytes / 1e6, name));
            figures.push_back(
                noted("step 1: time (s)", ours.seconds, medianRun(result.runs).seconds, name));
        }
    }
    // Needs no peer, so this goal is reported on any machine. The size is read from the file
    // because the edits changed it: a 64 MiB pack became 65 MiB, or about 68.2 MB.
    figures.push_back(atMost("step 1: bytes sent (MB)", vela.bytes / 1e6, newPackBytes / 1e6,
                             "the new pack", 0.10));
    figures.push_back(noted("step 1: peak memory (MiB)", ours.peakMiB,
                            static_cast<double>(newPackBytes) / kMiB, "the new pack"));

    Result movedFile;
    if (!measureSide(
            "vela update (moved file)", update("/mv/2"), [&] { resetInstall(data_ + "/mv1"); },
            movedFile)) {
        return 1;
    }
    figures.push_back(atMost("step 2: bytes sent (MB)", movedFile.bytes / 1e6,
                             kMovedFileBytes / 1e6, "the moved file", 0.05));

    // The last column is the installed version each run starts from: "2" already matches the
    // version on offer, and an empty string stands for an empty folder.
    for (const auto& [what, chunked, plain, from] :
         std::vector<std::tuple<std::string, std::string, std::string, std::string>>{
             {"no change", "/ch/2", "/plain/2", "2"}, {"first install", "/ch/2", "/plain/2", ""}}) {
        Result ours2;
        Result today;
        // `from` is copied into a capture of its own because lambdas could not capture structured
        // bindings before C++20.
        const auto reset = [&, from = from](const std::string& channel) {
            if (from.empty()) {
                fs::remove_all(root());
                fs::create_directories(root());
            } else {
                // For channel "ch" and version "2" this is the folder "ch2" made by prepare(), so
                // each channel is checked against an install of its own.
                resetInstall(data_ + "/" + channel + from);
            }
        };
        if (!measureSide(
                what, update(chunked), [&] { reset("ch"); }, ours2) ||
            !measureSide(
                what, update(plain), [&] { reset("plain"); }, today)) {
            return 1;
        }
        figures.push_back(atMost(what + ": time (s)", medianRun(ours2.runs).seconds,
                                 medianRun(today.runs).seconds, "--no-chunks channel", 1.1));
        figures.push_back(noted(what + ": bytes sent (MB)", ours2.bytes / 1e6, today.bytes / 1e6,
                                "--no-chunks channel"));
    }
    // Both times come from single runs in prepare(), so --runs has no effect on this figure,
    // unlike the medians above.
    figures.push_back(
        atMost("publishing the new pack (s)", publishSeconds_, xzSeconds_, "xz -6 -T1", 1.0));
    printFigures("Delta update of a " + std::to_string(packBytes_ / kMiB) +
                     " MiB pack through a 20 ms, 12.5 MB/s link (medians of " +
                     std::to_string(runs_) + " runs)",
                 figures);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = programFolder() + "../bench-data";
    int runs = 3;
    uint64_t packBytes = 64 * kMiB;
    std::string parallel;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Options apply in order, so --quick followed by --runs 5 gives a 16 MiB pack and five
        // runs, while the reverse order gives one run.
        if (option == "--quick") {
            packBytes = 16 * kMiB;
            runs = 1;
        } else if (option == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (option == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (option == "--parallel" && i + 1 < argc) {
            parallel = std::to_string(std::max(1, std::atoi(argv[++i])));
        }
    }
    // canonical() fails on a path that does not exist, so the folder is created first. The
    // absolute path it returns stays valid for nginx and the child programs whatever their working
    // directory.
    fs::create_directories(data);
    Bench bench(fs::canonical(data).string() + "/delta", runs, parallel);
    if (!bench.prepare(packBytes)) {
        std::fprintf(stderr, "bench: preparing the versions failed\n");
        return 1;
    }
    return bench.measure();
}
