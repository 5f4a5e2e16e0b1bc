// One update of a whole version from nginx on loopback into an empty folder,
// and the run over the installed folder that finds nothing to do, each
// measured against the pipeline limit in the same run: curl fetching the
// same bytes, xz unpacking the packed items and 7-Zip extracting the archive
// for the first; md5sum over the checked files for the second. Then versions
// of one large item at two sizes, to show whether memory grows with an item.
//
//   engine_update_bench [--data DIR] [--runs N] [--big-item MIB] [--quick]
//                       [--windows VELA.EXE]
//
// --big-item: the larger single item, in MiB (default 1024); the smaller is a
// quarter of it. --quick: a version of about 150 files and 10 MiB and a
// 64 MiB item, one run each, to try the bench out. --windows: instead, the
// same two runs of the whole version by the Windows build under Wine beside
// the Linux build; without a 7-Zip for Windows beside VELA.EXE
// ("7-zip/7z.exe") the version has no archive.
//
// The versions are made once below DIR (default: bench-data in the build
// folder) and kept for later runs; what an update installs is removed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/text.h"
#include "bench/support/figures.h"
#include "bench/support/measured_run.h"
#include "bench/support/wine_session.h"
#include "bench/version_maker.h"
#include "tests/support/nginx_server.h"

namespace fs = std::filesystem;

namespace {

// A run that must not fail: a failed side leaves no figure to compare.
MeasuredRun mustRun(const std::vector<std::string>& command, const std::string& scratch) {
    MeasuredRun run = runMeasured(command, scratch);
    if (!run.ok) {
        std::fprintf(stderr, "bench: %s failed\n", command[0].c_str());
        std::exit(1);
    }
    return run;
}

// Steps one after another: their times add up, their peaks do not.
MeasuredRun sequence(const std::vector<MeasuredRun>& steps) {
    MeasuredRun total{true, 0, 0, 0};
    for (const MeasuredRun& step : steps) {
        total.seconds += step.seconds;
        total.cpuSeconds += step.cpuSeconds;
        total.peakMiB = std::max(total.peakMiB, step.peakMiB);
    }
    return total;
}

// How one build of vela is started, and how it names this machine's paths.
struct Updater {
    std::vector<std::string> command;
    std::function<std::string(const std::string&)> view = [](const std::string& path) {
        return path;
    };
};

Updater linuxUpdater() {
    return {{programFolder() + "../bin/vela"}};
}

// Where one version is served from and installed to, and the commands that
// update from it: ours and the limit's.
class Bench {
  public:
    Bench(const BenchVersion& version, const std::string& work)
        : version_(version), nginx_(version.site), work_(work) {
        fs::create_directories(scratch());
    }
    bool ok() const { return nginx_.ok(); }
    std::string root() const { return work_ + "/root"; }
    std::string download() const { return work_ + "/download"; }
    std::string scratch() const { return work_ + "/scratch"; }

    void clear() const {
        for (const std::string& folder : {root(), download()}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
    }
    void removeAll() const { fs::remove_all(work_); }

    MeasuredRun update(const Updater& updater = linuxUpdater()) const {
        std::vector<std::string> command = updater.command;
        command.insert(command.end(), {"update", "-q", "--root", updater.view(root()), "--server",
                                       nginx_.hostPort() + version_.versionPath});
        return mustRun(command, scratch());
    }

    // curl for every file, each to its own name, then xz over the packed
    // items and 7-Zip over the archive.
    MeasuredRun limit() const {
        const std::string base = "http://" + nginx_.hostPort() + version_.versionPath + "/";
        const std::string config = scratch() + "/curl.txt";
        std::vector<std::string> unpack = {"/usr/bin/xz", "--format=lzma", "-d", "-f"};
        {
            std::ofstream out(config);
            out << "url = \"" << base << "s3ver.dat\"\noutput = \"" << download()
                << "/s3ver.dat\"\n";
            for (const std::string& file : version_.itemFiles) {
                unpack.push_back(download() + "/" + fileNamePart(file) + ".lzma");
                out << "url = \"" << base << file << "\"\noutput = \"" << unpack.back() << "\"\n";
            }
            if (!version_.archiveFile.empty()) {
                out << "url = \"" << base << version_.archiveFile << "\"\noutput = \"" << download()
                    << "/" << version_.archiveFile << "\"\n";
            }
        }
        std::vector<MeasuredRun> steps = {
            mustRun({"/usr/bin/curl", "-s", "--fail", "-K", config}, scratch()),
            mustRun(unpack, scratch())};
        if (!version_.archiveFile.empty()) {
            steps.push_back(
                mustRun({"/usr/bin/7zz", "x", "-bso0", "-bsp0", "-aoa",
                         "-o" + download() + "/extracted", download() + "/" + version_.archiveFile},
                        scratch()));
        }
        return sequence(steps);
    }

    MeasuredRun checksum() const {
        std::vector<std::string> command = {"/usr/bin/md5sum"};
        for (const std::string& file : version_.itemFiles) {
            command.push_back(root() + "/" + fileNamePart(file));
        }
        return mustRun(command, scratch());
    }

  private:
    const BenchVersion& version_;
    NginxServer nginx_;
    std::string work_;
};

BenchVersion mustMake(const BenchVersion& version) {
    if (version.site.empty()) {
        std::fprintf(stderr, "bench: could not make the version\n");
        std::exit(1);
    }
    return version;
}

struct OneItemRuns {
    MeasuredRun engine, limit;
};

OneItemRuns oneItem(const std::string& data, uint64_t mib) {
    std::printf("bench: one item of %llu MiB\n", static_cast<unsigned long long>(mib));
    std::fflush(stdout);
    const std::string name = "one-item-" + std::to_string(mib);
    const BenchVersion version =
        mustMake(makeOneItemVersion(data + "/" + name + "/site", mib << 20));
    Bench bench(version, data + "/" + name + "/work");
    if (!bench.ok()) {
        std::fprintf(stderr, "bench: nginx did not start\n");
        std::exit(1);
    }
    bench.clear();
    OneItemRuns runs{bench.update(), {}};
    bench.clear();
    runs.limit = bench.limit();
    bench.removeAll();
    return runs;
}

// The whole version against the pipeline limit, then the single items.
void compareWithLimits(const std::string& data, const BenchVersion& version,
                       const std::string& versionName, const BenchVersionShape& shape, int runs,
                       uint64_t bigItemMiB) {
    std::vector<MeasuredRun> fullEngine, fullLimit, nothingEngine, nothingLimit;
    {
        Bench bench(version, data + "/" + versionName + "-work");
        if (!bench.ok()) {
            std::fprintf(stderr, "bench: nginx did not start\n");
            std::exit(1);
        }
        for (int run = 0; run < runs; ++run) {
            bench.clear();
            fullEngine.push_back(bench.update());
            fullLimit.push_back(bench.limit());
            nothingEngine.push_back(bench.update());
            nothingLimit.push_back(bench.checksum());
        }
        bench.removeAll();
    }
    const OneItemRuns smallItem = oneItem(data, bigItemMiB / 4);
    const OneItemRuns bigItem = oneItem(data, bigItemMiB);

    const MeasuredRun full = medianRun(fullEngine), fullPeer = medianRun(fullLimit);
    const MeasuredRun nothing = medianRun(nothingEngine), nothingPeer = medianRun(nothingLimit);
    const std::string files = std::to_string(shape.items + shape.archiveFiles) + " files";
    const std::string big = std::to_string(bigItemMiB) + " MiB item";
    const std::string quarter = std::to_string(bigItemMiB / 4) + " MiB item";
    printFigures(
        "Update from nginx on loopback (medians of " + std::to_string(runs) + " runs)",
        {atMost(files + ": time (s)", full.seconds, fullPeer.seconds, "curl+xz+7z", 1.1),
         atMost(files + ": peak memory (MiB)", full.peakMiB, fullPeer.peakMiB, "curl+xz+7z", 3),
         noted(files + ": CPU (s)", full.cpuSeconds, fullPeer.cpuSeconds, "curl+xz+7z"),
         atMost("nothing to do: time (s)", nothing.seconds, nothingPeer.seconds, "md5sum", 1.1),
         noted(big + ": time (s)", bigItem.engine.seconds, bigItem.limit.seconds, "curl+xz"),
         noted(big + ": peak memory (MiB)", bigItem.engine.peakMiB, bigItem.limit.peakMiB,
               "curl+xz"),
         atMost(big + ": peak memory (MiB)", bigItem.engine.peakMiB, smallItem.engine.peakMiB,
                "ours, " + quarter, 1.1)});
}

// The same version updated and then checked by the Windows build under Wine
// and by the Linux build, one after the other in each run.
void compareWithWindows(const std::string& data, const BenchVersion& version,
                        const std::string& versionName, const BenchVersionShape& shape, int runs,
                        const std::string& windowsVela) {
    const WineSession wine(VELA_WINE_RUNNER, {windowsVela, "--version"});
    if (!wine.ok()) {
        std::fprintf(stderr, "bench: %s did not run under Wine\n", windowsVela.c_str());
        std::exit(1);
    }
    const Updater windows{wine.command({windowsVela}), wineView};
    std::vector<MeasuredRun> fullLinux, fullWine, nothingLinux, nothingWine;
    // The Wine runs again, their CPU with the server's during the run.
    std::vector<MeasuredRun> fullServed, nothingServed;
    const auto underWine = [&](const Bench& bench, std::vector<MeasuredRun>& runs,
                               std::vector<MeasuredRun>& served) {
        const double serverBefore = wine.serverCpuSeconds();
        runs.push_back(bench.update(windows));
        served.push_back(runs.back());
        served.back().cpuSeconds += wine.serverCpuSeconds() - serverBefore;
    };
    Bench bench(version, data + "/" + versionName + "-work");
    if (!bench.ok()) {
        std::fprintf(stderr, "bench: nginx did not start\n");
        std::exit(1);
    }
    for (int run = 0; run < runs; ++run) {
        bench.clear();
        fullLinux.push_back(bench.update());
        nothingLinux.push_back(bench.update());
        bench.clear();
        underWine(bench, fullWine, fullServed);
        underWine(bench, nothingWine, nothingServed);
    }
    bench.removeAll();

    const MeasuredRun full = medianRun(fullWine), fullPeer = medianRun(fullLinux);
    const MeasuredRun nothing = medianRun(nothingWine), nothingPeer = medianRun(nothingLinux);
    const double fullServedCpu = medianRun(fullServed).cpuSeconds;
    const double nothingServedCpu = medianRun(nothingServed).cpuSeconds;
    const std::string files = std::to_string(shape.items + shape.archiveFiles) + " files";
    const char peer[] = "vela on Linux";
    printFigures(
        "vela.exe under Wine beside vela on Linux (medians of " + std::to_string(runs) + " runs)",
        {noted(files + ": time (s)", full.seconds, fullPeer.seconds, peer),
         noted(files + ": peak memory (MiB)", full.peakMiB, fullPeer.peakMiB, peer),
         noted(files + ": CPU (s)", full.cpuSeconds, fullPeer.cpuSeconds, peer),
         noted(files + ": CPU with wineserver (s)", fullServedCpu, fullPeer.cpuSeconds, peer),
         noted("nothing to do: time (s)", nothing.seconds, nothingPeer.seconds, peer),
         noted("nothing to do: peak memory (MiB)", nothing.peakMiB, nothingPeer.peakMiB, peer),
         noted("nothing to do: CPU (s)", nothing.cpuSeconds, nothingPeer.cpuSeconds, peer),
         noted("nothing to do: CPU with wineserver (s)", nothingServedCpu, nothingPeer.cpuSeconds,
               peer)});
    std::printf(
        "Under Wine, as on Linux, memory is the peak resident size of the largest process GNU "
        "time saw (the program, with Wine's own libraries, or a child it waited for) and CPU "
        "their sum. The prefix's wineserver and services were started before the runs; the "
        "server's memory is not counted, its CPU during each run only in \"with wineserver\" "
        "(0 when the server was running already).\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = programFolder() + "../bench-data";
    int runs = 3;
    uint64_t bigItemMiB = 1024;
    BenchVersionShape shape;
    std::string windowsVela;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--quick") {
            shape = {100, 8ull << 20, 50, 2ull << 20};
            runs = 1;
            bigItemMiB = 64;
        } else if (option == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (option == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (option == "--big-item" && i + 1 < argc) {
            bigItemMiB = std::max(4, std::atoi(argv[++i]));
        } else if (option == "--windows" && i + 1 < argc) {
            windowsVela = fs::absolute(argv[++i]).string();
        }
    }
    if (!windowsVela.empty() && !fs::exists(fs::path(windowsVela).parent_path() / "7-zip/7z.exe")) {
        std::printf("bench: no 7-zip/7z.exe beside %s, so the version has no archive\n",
                    windowsVela.c_str());
        shape.archiveFiles = 0;
        shape.archiveBytes = 0;
    }
    fs::create_directories(data);
    data = fs::canonical(data).string();
    std::printf("bench: making or finding the versions in %s\n", data.c_str());
    std::fflush(stdout);
    const std::string versionName = "mixed-" + std::to_string(shape.items + shape.archiveFiles);
    const BenchVersion version = mustMake(makeBenchVersion(data + "/" + versionName, shape));
    std::printf("bench: %zu packed items (%.0f MiB unpacked) and an archive of %.0f MiB, %d runs\n",
                version.itemFiles.size(), static_cast<double>(version.itemBytes) / 1048576.0,
                static_cast<double>(version.archiveContentBytes) / 1048576.0, runs);
    std::fflush(stdout);
    if (windowsVela.empty()) {
        compareWithLimits(data, version, versionName, shape, runs, bigItemMiB);
    } else {
        compareWithWindows(data, version, versionName, shape, runs, windowsVela);
    }
    return 0;
}
