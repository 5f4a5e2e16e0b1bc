/*
 * Builds the benchmark's served tree and its installed twin on disk, or describes the pair a
 * former call left there. Both cases walk the same list of generated sizes, which gives names,
 * paths and the byte total. A fresh build also writes and hashes contents, links them into the
 * installed tree, then writes config, manifest and record. A finished one takes its items from the
 * served manifest instead.
 */
#include "bench/installed_version.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/md5.h"
#include "base/text.h"
#include "bench/support/fixed_random.h"
#include "bench/version_maker.h"
#include "engine/local_record.h"
#include "engine/manifest.h"
#include "engine/manifest_writer.h"

namespace fs = std::filesystem;

namespace {

// Must stay the parent of versionPath in the header: config.xml goes here, the manifest and files
// one level down in "1".
constexpr char kChannel[] = "/vela/channels/OrbisMicroClientNew";

// An ofstream creates no folders, so the parents are made first.
bool writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

}  // namespace

InstalledVersion makeInstalledVersion(const std::string& folder, int files, uint64_t bytes) {
    InstalledVersion version;
    version.site = folder + "/site";
    version.root = folder + "/root";
    const std::string served = version.site + version.versionPath + "/";
    const std::string record = version.root + "/s3ver.dat";
    const bool made = fs::exists(record);
    FixedRandom sizes;
    FixedRandom random;
    for (uint64_t size : mixedSizes(sizes, files, bytes)) {
        const int index = static_cast<int>(version.items.size());
        FileItem item;
        item.name = formatString("f%05d", index);
        // Spreads the files over at most 100 folders: index 1234 becomes d34/f01234.bin.
        item.path = formatString("d%02d", index % 100);
        item.file = item.path + "/" + item.name + ".bin";
        item.version = 1;
        item.unzip = "raw";
        item.size = std::to_string(size);
        // Counted on both paths, since the early return below adds up nothing; files and bytes
        // must therefore match those of the first build.
        version.bytes += size;
        if (!made) {
            const std::string contents = benchContents(random, size, false);
            item.check = md5OfData(contents.data(), contents.size());
            if (!writeFile(served + item.file, contents)) {
                return {};
            }
            // Hard linking creates no folders, and writeFile made only those on the served side.
            fs::create_directories(version.root + "/" + item.path);
            fs::create_hard_link(served + item.file, version.root + "/" + item.file);
        }
        version.items.push_back(item);
    }
    // The record keeps no check sums: a version made before is read back
    // from its manifest.
    if (made) {
        std::ifstream in(served + "s3ver.dat", std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string manifest((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        // The items from the loop have no check sums on this path, so they are dropped first.
        version.items.clear();
        parseManifest(manifest.data(), manifest.size(), VariantSupport::kOff, version.items);
        return version;
    }
    const std::string config = "<s3config><filever><version id=\"1\"/></filever></s3config>\n";
    // The || chain stops at the first failure, so a record is attempted only once config and
    // manifest have succeeded.
    if (!writeFile(version.site + kChannel + "/config.xml", config) ||
        !writeFile(served + "s3ver.dat", printManifest(version.items, ManifestStyle::kPublished)) ||
        writeLocalRecord(record, version.items) != RecordWrite::kWritten) {
        std::fprintf(stderr, "bench: could not write the version's manifest or record\n");
        return {};
    }
    return version;
}
