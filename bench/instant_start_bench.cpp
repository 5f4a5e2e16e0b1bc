// What a game start costs when nothing changed, and the room an update takes.
//
// On an installed version of many files (20,000 files, 600 MiB), each side in
// the same run against md5sum over the same files with a warm page cache:
// `vela update`, which reads no file it finds unchanged; `vela update
// --verify`, which reads every one; and VelaUpdate.exe headless, from its
// start to the client's. Then the milliseconds of reading and deciding the
// manifest with the record and the file-state cache, at a quarter of the
// items and at all of them, which shows anything that grows faster than the
// items, and the bytes of the whole manifest as published and gzip'd, as a
// server with gzip_static sends it. Last, the peak extra disk of a whole update of the mixed
// version of engine_update_bench (about 2000 files, 256 MiB) against the bytes it installs.
//
//   instant_start_bench [--data DIR] [--runs N] [--quick]
//
// --quick: 2000 files of 60 MiB and a small mixed version, one run each.
// The versions are made once below DIR (default: bench-data in the build
// folder) and kept for later runs.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/paths.h"
#include "bench/installed_version.h"
#include "bench/support/figures.h"
#include "bench/support/measured_run.h"
#include "bench/version_maker.h"
#include "engine/file_state_cache.h"
#include "engine/local_record.h"
#include "engine/manifest.h"
#include "engine/manifest_writer.h"
#include "engine/version_decision.h"
#include "platform/process.h"
#include "tests/support/gzip_text.h"
#include "tests/support/nginx_server.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void giveUp(const std::string& why) {
    std::fprintf(stderr, "bench: %s\n", why.c_str());
    std::exit(1);
}

MeasuredRun mustRun(const std::vector<std::string>& command, const std::string& scratch) {
    MeasuredRun run = runMeasured(command, scratch);
    if (!run.ok) {
        giveUp(command[0] + " failed");
    }
    return run;
}

std::string bin(const std::string& program) {
    return programFolder() + "../bin/" + program;
}

// The files a game start has to confirm, and the ways to confirm them.
class UnchangedInstall {
  public:
    UnchangedInstall(const InstalledVersion& version, const std::string& scratch)
        : version_(version), nginx_(version.site), scratch_(scratch) {
        if (!nginx_.ok()) {
            giveUp("nginx did not start");
        }
        fs::create_directories(scratch_);
        prepareUpdater();
    }

    MeasuredRun md5sum() const {
        return mustRun(
            {"/bin/sh", "-c", "cd '" + version_.root + "' && exec md5sum d*/*.bin >/dev/null"},
            scratch_);
    }
    MeasuredRun vela(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> command = {bin("vela"),
                                            "update",
                                            "-q",
                                            "--root",
                                            version_.root,
                                            "--server",
                                            nginx_.hostPort() + version_.versionPath};
        command.insert(command.end(), extra.begin(), extra.end());
        return mustRun(command, scratch_);
    }
    // Without a screen the updater reports on standard error and exits once
    // it has started the client.
    MeasuredRun updater() const {
        return mustRun({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                        version_.root + "/VelaUpdate.exe"},
                       scratch_);
    }

  private:
    void prepareUpdater() const {
        fs::copy_file(bin("VelaUpdate.exe"), version_.root + "/VelaUpdate.exe",
                      fs::copy_options::overwrite_existing);
        // The client it starts does nothing: a signed copy of true(1).
        const std::string key = scratch_ + "/publisher";
        const std::string client = version_.root + "/VelaClient.exe";
        if (!fs::exists(key + ".pub.pem") || !fs::exists(client)) {
            fs::remove(key + ".pem");
            fs::remove(key + ".pub.pem");
            mustRun({bin("vela"), "keygen", key + ".pem", key + ".pub.pem"}, scratch_);
            fs::copy_file("/bin/true", client, fs::copy_options::overwrite_existing);
            mustRun({bin("vela"), "sign", "--key", key + ".pem", client}, scratch_);
        }
        std::ofstream(version_.root + "/settings.ini")
            << "[deployment]\ncontent_server_host = " << nginx_.hostPort()
            << "\npublisher_key = " << key << ".pub.pem\n";
    }

    const InstalledVersion& version_;
    NginxServer nginx_;
    std::string scratch_;
};

// Reading the manifest, the record and the cache, and deciding every item,
// as a run does before it fetches anything; in milliseconds, the best of a
// few tries.
double decisionMs(const InstalledVersion& version, size_t count, const std::string& scratch) {
    const std::vector<FileItem> items(version.items.begin(),
                                      version.items.begin() + static_cast<ptrdiff_t>(count));
    const std::string manifest = printManifest(items, ManifestStyle::kPublished);
    const std::string record = scratch + "/record-" + std::to_string(count);
    if (writeLocalRecord(record, items) != RecordWrite::kWritten) {
        giveUp("could not write a record");
    }
    double best = 1e9;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto started = Clock::now();
        std::vector<FileItem> remote;
        parseManifest(manifest.data(), manifest.size(), VariantSupport::kOff, remote);
        const std::vector<FileItem> local = readLocalRecord(record);
        FileStateCache states = FileStateCache::load(
            version.root + "/s3ver.dat" + FileStateCache::kSuffix, version.root);
        std::unordered_map<std::string, size_t> index;
        for (size_t i = 0; i < local.size(); ++i) {
            index.emplace(local[i].name, i);
        }
        std::vector<ItemAndRecord> pairs;
        for (const FileItem& item : remote) {
            const auto found = index.find(item.name);
            pairs.push_back({&item, found == index.end() ? nullptr : &local[found->second]});
        }
        const std::vector<bool> fetch =
            needsFetchEach(pairs, version.root + "/", states, FileReading::kTrustCache);
        const std::chrono::duration<double, std::milli> took = Clock::now() - started;
        if (std::count(fetch.begin(), fetch.end(), true) != 0) {
            giveUp("the unchanged install needs fetches");
        }
        best = std::min(best, took.count());
    }
    return best;
}

// The bytes below a folder, as often as the update runs.
uint64_t bytesBelow(const std::string& folder) {
    uint64_t bytes = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code sizeError;
        if (entry->is_regular_file(sizeError)) {
            bytes += entry->file_size(sizeError);
        }
    }
    return bytes;
}

struct DiskPeak {
    uint64_t peakBytes = 0;
    uint64_t installedBytes = 0;
    uint64_t largestItem = 0;
};

// A whole update into an empty folder, its size looked at every few
// milliseconds while it runs.
DiskPeak updatePeak(const BenchVersion& version, const std::string& work) {
    NginxServer nginx(version.site);
    if (!nginx.ok()) {
        giveUp("nginx did not start");
    }
    const std::string root = work + "/root";
    fs::remove_all(root);
    fs::create_directories(root);
    std::atomic<bool> done{false};
    platform::ProcessOutcome outcome;
    std::thread update([&] {
        outcome = platform::runAndWait({bin("vela"), "update", "-q", "--root", root, "--server",
                                        nginx.hostPort() + version.versionPath});
        done = true;
    });
    DiskPeak peak;
    while (!done) {
        peak.peakBytes = std::max(peak.peakBytes, bytesBelow(root));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    update.join();
    if (!outcome.exited || outcome.exitStatus != 0) {
        giveUp("the whole update failed");
    }
    peak.installedBytes = bytesBelow(root);
    peak.peakBytes = std::max(peak.peakBytes, peak.installedBytes);
    for (const std::string& file : version.itemFiles) {
        peak.largestItem = std::max<uint64_t>(
            peak.largestItem, fs::file_size(root + "/" + fs::path(file).filename().string()));
    }
    if (!version.archiveFile.empty()) {
        peak.largestItem = std::max<uint64_t>(
            peak.largestItem,
            fs::file_size(version.site + version.versionPath + "/" + version.archiveFile));
    }
    fs::remove_all(work);
    return peak;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = programFolder() + "../bench-data";
    int runs = 3;
    int files = 20000;
    uint64_t bytes = 600ull << 20;
    BenchVersionShape mixed;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--quick") {
            runs = 1;
            files = 2000;
            bytes = 60ull << 20;
            mixed = {100, 8ull << 20, 50, 2ull << 20};
        } else if (option == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (option == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        }
    }
    fs::create_directories(data);
    data = fs::canonical(data).string();
    const std::string name = "installed-" + std::to_string(files);
    std::printf("bench: making or finding %d installed files in %s\n", files, data.c_str());
    std::fflush(stdout);
    const InstalledVersion version = makeInstalledVersion(data + "/" + name, files, bytes);
    if (version.site.empty()) {
        giveUp("could not make the installed version");
    }
    const std::string scratch = data + "/" + name + "-scratch";

    std::vector<MeasuredRun> sums, plain, verified, updater;
    {
        UnchangedInstall install(version, scratch);
        install.md5sum();  // warms the page cache
        // The first runs read every file and leave the cache; the second
        // comes after the file system's time resolution has passed.
        install.vela();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        install.vela();
        for (int run = 0; run < runs; ++run) {
            sums.push_back(install.md5sum());
            plain.push_back(install.vela());
            verified.push_back(install.vela({"--verify"}));
            updater.push_back(install.updater());
        }
    }
    const double quarterMs = decisionMs(version, version.items.size() / 4, scratch);
    const double allMs = decisionMs(version, version.items.size(), scratch);
    const std::string manifest = printManifest(version.items, ManifestStyle::kPublished);
    const double manifestKiB = static_cast<double>(manifest.size()) / 1024;
    const double gzippedKiB = static_cast<double>(gzipText(manifest).size()) / 1024;

    const std::string mixedName = "mixed-" + std::to_string(mixed.items + mixed.archiveFiles);
    std::printf("bench: making or finding the mixed version %s\n", mixedName.c_str());
    std::fflush(stdout);
    const BenchVersion whole = makeBenchVersion(data + "/" + mixedName, mixed);
    if (whole.site.empty()) {
        giveUp("could not make the mixed version");
    }
    const DiskPeak disk = updatePeak(whole, data + "/" + mixedName + "-peak");

    const MeasuredRun sum = medianRun(sums);
    const std::string what =
        std::to_string(files) + " unchanged files, " + std::to_string(version.bytes >> 20) + " MiB";
    const double mib = 1048576.0;
    const double changed = static_cast<double>(disk.installedBytes) / mib;
    printFigures(
        what + " (medians of " + std::to_string(runs) + " runs, warm page cache)",
        {atMost("vela update: time (s)", medianRun(plain).seconds, sum.seconds, "md5sum", 0.05),
         noted("vela update: CPU (s)", medianRun(plain).cpuSeconds, sum.cpuSeconds, "md5sum"),
         atMost("vela update --verify: time (s)", medianRun(verified).seconds, sum.seconds,
                "md5sum", 1.0),
         noted("vela update --verify: CPU (s)", medianRun(verified).cpuSeconds, sum.cpuSeconds,
               "md5sum"),
         noted("VelaUpdate.exe headless: time (s)", medianRun(updater).seconds, sum.seconds,
               "md5sum"),
         noted("manifest, record and cache decided (ms)", allMs, quarterMs * 4,
               "4 x a quarter of the items"),
         noted("manifest gzip'd (KiB)", gzippedKiB, manifestKiB, "as published"),
         noted("whole update: peak extra disk (MiB)", static_cast<double>(disk.peakBytes) / mib,
               changed, "bytes installed"),
         atMost("whole update: peak extra disk (MiB)", static_cast<double>(disk.peakBytes) / mib,
                1.1 * changed + static_cast<double>(disk.largestItem) / mib,
                "1.1 x installed + largest item", 1.0)});
    return 0;
}
