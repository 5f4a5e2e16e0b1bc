// `vela update` ended by force or by a full disk in the middle of a large
// update: whatever moment it stops at, every file is old or new, the local
// record names nothing that is not in place, and the next run finishes.

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/md5.h"
#include "engine/local_record.h"
#include "engine/manifest_writer.h"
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

// Two versions of one game on a content server, every file changed between
// them: "v1" and "v2" below the site's root.
class Versions {
  public:
    // Files of oldSize bytes in v1 and newSize bytes in v2.
    Versions(size_t oldSize, size_t newSize, int files) {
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
                item.size = std::to_string(bytes.size());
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
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) {
                entries.push_back(fs::relative(entry.path(), root).string());
            }
        }
        EXPECT_EQ(entries.size(), contents[0].size() + 2) << ::testing::PrintToString(entries);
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

TEST(VelaUpdateCrash, KilledAtADozenPointsTheFolderEndsEqualToTheVersion) {
    Versions versions(512 * 1024, 513 * 1024, kFiles);
    ASSERT_TRUE(versions.nginx.ok()) << versions.nginx.startError();
    TempDir root;
    ASSERT_EQ(runToEnd(versions.command(root.path(), 1)), 0);

    // How long a whole update takes here, on a copy.
    TempDir measured;
    fs::copy(root.path(), measured.path(), fs::copy_options::recursive);
    const auto started = Clock::now();
    ASSERT_EQ(runToEnd(versions.command(measured.path(), 2, {"--parallel", "2"})), 0);
    const auto whole = Clock::now() - started;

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

TEST(VelaUpdateCrash, ADiskThatFillsUpLeavesEveryFileOldOrNewAndSaysSo) {
    SmallDisk disk("6m");
    if (!disk.mounted()) {
        GTEST_SKIP() << "no small file system can be mounted here (mount needs root)";
    }
    // Four files of 1 MiB each becoming 1.5 MiB each: the new version does
    // not fit beside the old one.
    Versions versions(1024 * 1024, 1536 * 1024, 4);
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

}  // namespace
