// `vela update` ended by force or by a full disk in the middle of a large
// update: whatever moment it stops at, every file is old or new, the local
// record names nothing that is not in place, the file-state cache vouches for
// nothing it did not see, and the next run finishes. An update that cannot
// fit is refused before it starts.

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/md5.h"
#include "engine/file_state_cache.h"
#include "engine/local_record.h"
#include "engine/manifest_writer.h"
#include "platform/file_facts.h"
#include "tests/support/child_process.h"
#include "tests/support/nginx_server.h"
#include "tests/support/program_under_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"
#include "tools/vela/tool_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 24;

// Bytes that do not compress, different for every file and version.
std::string noise(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 23);
    }
    return bytes;
}

// Whether the manifests state the items' sizes, which lets a run work out
// beforehand what room it needs.
enum class Sizes { kStated, kUnstated };

// Two versions of one game on a content server, every file changed between
// them: "v1" and "v2" below the site's root.
class Versions {
  public:
    // Files of oldSize bytes in v1 and newSize bytes in v2.
    Versions(size_t oldSize, size_t newSize, int files, Sizes sizes = Sizes::kStated) {
        for (int version = 1; version <= 2; ++version) {
            std::vector<FileItem> items;
            for (int i = 0; i < files; ++i) {
                const std::string bytes = noise(version == 1 ? oldSize : newSize,
                                                static_cast<uint32_t>(version * 1000 + i));
                FileItem item;
                item.name = "f" + std::to_string(i);
                item.version = version;
                item.file = "data/f" + std::to_string(i) + ".bin";
                item.path = "data";
                item.unzip = "raw";
                item.size = sizes == Sizes::kStated ? std::to_string(bytes.size()) : "";
                item.check = md5OfData(bytes.data(), bytes.size());
                site.write("v" + std::to_string(version) + "/" + item.file, bytes);
                contents[version - 1].push_back(bytes);
                items.push_back(item);
            }
            site.write("v" + std::to_string(version) + "/s3ver.dat",
                       printManifest(items, ManifestStyle::kPublished));
        }
    }

    std::vector<std::string> command(const std::string& root, int version,
                                     const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> command = programCommand(programFile(VELA_BINARY));
        for (const std::string& argument :
             {std::string("update"), std::string("--root"), root, std::string("--server"),
              nginx.hostPort() + "/v" + std::to_string(version)}) {
            command.push_back(argument);
        }
        command.insert(command.end(), extra.begin(), extra.end());
        return command;
    }

    // Each file stands whole in one of the versions, or is absent; the
    // record names only files that are in place with the recorded version.
    void expectNothingHalfDone(const std::string& root) const {
        for (int i = 0; i < static_cast<int>(contents[0].size()); ++i) {
            const std::string path = root + "/data/f" + std::to_string(i) + ".bin";
            if (!fs::exists(path)) {
                continue;
            }
            const std::string bytes = TempDir::read(path);
            EXPECT_TRUE(bytes == contents[0][static_cast<size_t>(i)] ||
                        bytes == contents[1][static_cast<size_t>(i)])
                << path << " is neither version";
        }
        for (const FileItem& recorded : readLocalRecord(root + "/s3ver.dat")) {
            const std::string path = root + "/" + recorded.file;
            const size_t index = std::stoul(recorded.name.substr(1));
            ASSERT_TRUE(recorded.version == 1 || recorded.version == 2);
            EXPECT_EQ(TempDir::read(path), contents[recorded.version - 1][index])
                << recorded.name << " is not in place";
        }
    }

    void expectVersion(const std::string& root, int version) const {
        for (int i = 0; i < static_cast<int>(contents[0].size()); ++i) {
            EXPECT_EQ(TempDir::read(root + "/data/f" + std::to_string(i) + ".bin"),
                      contents[version - 1][static_cast<size_t>(i)]);
        }
        EXPECT_EQ(readLocalRecord(root + "/s3ver.dat").size(), contents[0].size());
        // Nothing else is left behind: no working folder, no temporaries.
        // The record and its lock stay, and the file-state cache may.
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file() && entry.path().filename() != "s3ver.dat.state") {
                entries.push_back(fs::relative(entry.path(), root).string());
            }
        }
        EXPECT_EQ(entries.size(), contents[0].size() + 2) << ::testing::PrintToString(entries);
    }

    // Every file the cache vouches for holds the bytes it says; returns how
    // many it vouches for.
    int expectCacheVouchesOnlyForWhatIsThere(const std::string& root) const {
        const FileStateCache cache = FileStateCache::load(root + "/s3ver.dat.state", root);
        int vouched = 0;
        for (int i = 0; i < static_cast<int>(contents[0].size()); ++i) {
            const std::string relative = "data/f" + std::to_string(i) + ".bin";
            const auto facts = platform::fileFactsOf(root + "/" + relative);
            const auto md5 = facts ? cache.vouchedMd5(relative, *facts) : std::nullopt;
            if (md5) {
                ++vouched;
                EXPECT_EQ(*md5, md5OfFile(root + "/" + relative)) << relative;
            }
        }
        return vouched;
    }

    TempDir site;
    NginxServer nginx{site.path()};
    std::vector<std::string> contents[2];
};

int runToEnd(const std::vector<std::string>& command, std::string* errors = nullptr) {
    ChildProcess child(command);
    const int status = child.wait(120000).value_or(-1);
    if (errors) {
        *errors = child.errors();
    }
    return status;
}

// How long an update of root to version 2 takes here, timed on a copy.
Clock::duration timeOfWholeUpdate(const Versions& versions, const std::string& root) {
    TempDir measured;
    fs::copy(root, measured.path(), fs::copy_options::recursive);
    const auto started = Clock::now();
    EXPECT_EQ(runToEnd(versions.command(measured.path(), 2, {"--parallel", "2"})), 0);
    return Clock::now() - started;
}

TEST(VelaUpdateCrash, KilledAtADozenPointsTheFolderEndsEqualToTheVersion) {
    Versions versions(512 * 1024, 513 * 1024, kFiles);
    ASSERT_TRUE(versions.nginx.ok()) << versions.nginx.startError();
    TempDir root;
    ASSERT_EQ(runToEnd(versions.command(root.path(), 1)), 0);

    const auto whole = timeOfWholeUpdate(versions, root.path());

    for (int point = 1; point <= 12; ++point) {
        SCOPED_TRACE("killed at point " + std::to_string(point));
        ChildProcess update(versions.command(root.path(), 2, {"--parallel", "2"}));
        std::this_thread::sleep_for(whole * point / 13);
        update.kill();
        versions.expectNothingHalfDone(root.path());
    }
    ASSERT_EQ(runToEnd(versions.command(root.path(), 2)), 0);
    versions.expectVersion(root.path(), 2);
}

// A small file system of its own for the root, where this system allows
// one to be mounted; removed with everything on it.
class SmallDisk {
  public:
    explicit SmallDisk(const std::string& size) {
        mounted_ =
            ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount(folder_.path().c_str());
        }
    }
    bool mounted() const { return mounted_; }
    bool grow(const std::string& size) {
        return ::mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_REMOUNT,
                       ("size=" + size).c_str()) == 0;
    }
    const std::string& path() const { return folder_.path(); }

  private:
    TempDir folder_;
    bool mounted_ = false;
};

// Without stated sizes the run cannot tell beforehand, and the disk fills
// during it.
TEST(VelaUpdateCrash, ADiskThatFillsUpLeavesEveryFileOldOrNewAndSaysSo) {
    SmallDisk disk("6m");
    if (!disk.mounted()) {
        GTEST_SKIP() << "no small file system can be mounted here (mount needs root)";
    }
    // Four files of 1 MiB each becoming 1.5 MiB each: the new version does
    // not fit beside the old one.
    Versions versions(1024 * 1024, 1536 * 1024, 4, Sizes::kUnstated);
    ASSERT_TRUE(versions.nginx.ok()) << versions.nginx.startError();
    ASSERT_EQ(runToEnd(versions.command(disk.path(), 1)), 0);
    std::string errors;
    EXPECT_EQ(runToEnd(versions.command(disk.path(), 2), &errors), 1);
    EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
    versions.expectNothingHalfDone(disk.path());
    ASSERT_TRUE(disk.grow("64m"));
    ASSERT_EQ(runToEnd(versions.command(disk.path(), 2)), 0);
    versions.expectVersion(disk.path(), 2);
}

TEST(VelaUpdateCrash, AnUpdateThatCannotFitIsRefusedBeforeAnythingIsFetched) {
    SmallDisk disk("6m");
    if (!disk.mounted()) {
        GTEST_SKIP() << "no small file system can be mounted here (mount needs root)";
    }
    Versions versions(1024 * 1024, 1536 * 1024, 4);
    ASSERT_TRUE(versions.nginx.ok()) << versions.nginx.startError();
    ASSERT_EQ(runToEnd(versions.command(disk.path(), 1)), 0);
    std::string errors;
    EXPECT_EQ(runToEnd(versions.command(disk.path(), 2), &errors), 1);
    const std::string line = "vela update: needs 6.0 MiB free on " + disk.path() + ", ";
    EXPECT_EQ(errors.substr(0, line.size()), line) << errors;
    // Windows ends the line with CR LF.
    EXPECT_NE(errors.find(" available"), std::string::npos) << errors;
    versions.expectVersion(disk.path(), 1);
    ASSERT_TRUE(disk.grow("64m"));
    ASSERT_EQ(runToEnd(versions.command(disk.path(), 2)), 0);
    versions.expectVersion(disk.path(), 2);
}

// Files keep their size between the versions, so only a file's other facts
// tell an old copy from a new one.
TEST(VelaUpdateCrash, KilledAtADozenPointsTheCacheVouchesOnlyForWhatItSaw) {
    Versions versions(256 * 1024, 256 * 1024, kFiles);
    ASSERT_TRUE(versions.nginx.ok()) << versions.nginx.startError();
    TempDir root;
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
    ASSERT_EQ(runToEnd(versions.command(root.path(), 1)), 0);
    settle();
    ASSERT_EQ(runToEnd(versions.command(root.path(), 1)), 0);
    EXPECT_EQ(versions.expectCacheVouchesOnlyForWhatIsThere(root.path()), kFiles);

    const auto whole = timeOfWholeUpdate(versions, root.path());

    // Back and forth between the versions, every other run reading every
    // file, so that caches written at every stage of a run are met.
    for (int point = 1; point <= 12; ++point) {
        SCOPED_TRACE("killed at point " + std::to_string(point));
        const int version = point % 2 == 1 ? 2 : 1;
        std::vector<std::string> extra{"--parallel", "2"};
        if (point % 4 == 0) {
            extra.push_back("--verify");
        }
        ChildProcess update(versions.command(root.path(), version, extra));
        std::this_thread::sleep_for(whole * point / 13);
        update.kill();
        versions.expectNothingHalfDone(root.path());
        versions.expectCacheVouchesOnlyForWhatIsThere(root.path());
    }
    ASSERT_EQ(runToEnd(versions.command(root.path(), 2)), 0);
    settle();
    ASSERT_EQ(runToEnd(versions.command(root.path(), 2)), 0);
    versions.expectVersion(root.path(), 2);
    EXPECT_EQ(versions.expectCacheVouchesOnlyForWhatIsThere(root.path()), kFiles);
}

}  // namespace
