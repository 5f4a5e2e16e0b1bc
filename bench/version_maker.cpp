/*
 * Generates reproducible game versions on disk and describes them in a BenchVersion.
 * makeBenchVersion draws sizes, fills and packs the items, lets addArchive add the archive, and
 * writes the manifest; makeOneItemVersion does the same for a single large item. An existing
 * manifest stops both from writing, yet the description is still computed from the arguments. A
 * site folder can therefore be reused only with the arguments that made it, and the two functions
 * need separate folders.
 */
#include "bench/version_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/md5.h"
#include "base/text.h"
#include "bench/support/fixed_random.h"
#include "engine/manifest_writer.h"
#include "platform/process.h"
#include "tests/support/test_data.h"

namespace fs = std::filesystem;

namespace {

using Random = FixedRandom;

void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so callers can read the file back
    // at once.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The archive of many small files, packed by 7-Zip and added to manifest
// unless made before; its sizes and contents continue the version's streams.
bool addArchive(const std::string& siteFolder, const BenchVersionShape& shape, Random& sizes,
                Random& random, bool made, BenchVersion& version, std::vector<FileItem>& manifest) {
    const std::string folder = siteFolder + version.versionPath + "/";
    const std::string staging = siteFolder + "/archive-content/";
    int index = 0;
    // Drawn even when the archive exists, because the content total is recomputed from the sizes.
    for (uint64_t size : mixedSizes(sizes, shape.archiveFiles, shape.archiveBytes)) {
        version.archiveContentBytes += size;
        if (!made) {
            // File 21 goes to a1/21 and, being odd, holds random bytes.
            writeFile(staging + "a" + std::to_string(index % 20) + "/" + std::to_string(index),
                      benchContents(random, size, index % 2 == 0));
        }
        ++index;
    }
    if (made) {
        return true;
    }
    // 7-Zip expands the star itself, and names inside the archive start below the staging folder.
    auto packed = platform::runAndWait(
        {"/usr/bin/7zz", "a", "-mx1", folder + version.archiveFile, staging + "*"});
    fs::remove_all(staging);
    if (packed.exitStatus != 0) {
        std::fprintf(stderr, "bench: 7-Zip could not pack the archive (status %d)\n",
                     packed.exitStatus);
        return false;
    }
    FileItem archive;
    archive.name = "pack";
    archive.file = version.archiveFile;
    archive.version = 1;
    archive.unzip = "1";
    archive.igorneFile = "1";
    // The manifest gives the packed size here, whereas items carry their unpacked size.
    archive.size = std::to_string(fs::file_size(folder + version.archiveFile));
    manifest.push_back(archive);
    return true;
}

}  // namespace

std::vector<uint64_t> mixedSizes(Random& random, int count, uint64_t total) {
    std::vector<double> raw;
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        // The exponent is uniform, so each doubling of size is equally likely: a draw of 0.5 gives
        // 512 * sqrt(8192), about 46,341 bytes.
        raw.push_back(std::exp(std::log(512.0) + random.unit() * std::log(8192.0)));
        sum += raw.back();
    }
    std::vector<uint64_t> sizes;
    for (double size : raw) {
        // Rounding down and adding 1 keeps a size from being 0 and lets the sum exceed total by up
        // to count: raw 1000 and 3000 with total 100 give 26 and 76.
        sizes.push_back(static_cast<uint64_t>(size / sum * static_cast<double>(total)) + 1);
    }
    return sizes;
}

std::string benchContents(Random& random, uint64_t size, bool textLike) {
    static const char* const kWords[] = {"lantern ", "ash ", "ember ", "road ",  "tower ",
                                         "map ",     "npc ", "quest ", "skill ", "\n"};
    std::string bytes;
    // The last piece may overshoot size by up to 7 bytes, since a piece is at most 8 long; resize
    // cuts it off.
    bytes.reserve(size + 16);
    while (bytes.size() < size) {
        if (textLike) {
            bytes += kWords[random.next() % 10];
        } else {
            uint64_t value = random.next();
            bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
    }
    bytes.resize(size);
    return bytes;
}

BenchVersion makeBenchVersion(const std::string& siteFolder, const BenchVersionShape& shape) {
    BenchVersion version;
    version.site = siteFolder;
    const std::string folder = siteFolder + version.versionPath + "/";
    // Sizes come from one stream and contents from another, so a version
    // made before is described again without making its contents.
    Random sizes;
    Random random;
    std::vector<FileItem> manifest;
    const bool made = fs::exists(folder + "s3ver.dat");

    for (uint64_t size : mixedSizes(sizes, shape.items, shape.itemBytes)) {
        const int index = static_cast<int>(version.itemFiles.size());
        FileItem item;
        item.name = formatString("f%04d", index);
        // Item 31 lies at d01/f0031.
        item.file = formatString("d%02d/", index % 30) + item.name;
        item.version = 1;
        item.size = std::to_string(size);
        version.itemFiles.push_back(item.file);
        version.itemBytes += size;
        if (!made) {
            const std::string bytes = benchContents(random, size, index % 2 == 0);
            writeFile(folder + item.file, packLzmaAlone(bytes));
            // The checksum covers the unpacked bytes, so they pass through a file that the next
            // item overwrites and that is removed before the manifest is written.
            writeFile(folder + "check", bytes);
            item.check = md5OfFile(folder + "check");
            manifest.push_back(item);
        }
    }

    if (shape.archiveFiles > 0) {
        // Set before the call, as addArchive builds the output path from it.
        version.archiveFile = "pack.7z";
        if (!addArchive(siteFolder, shape, sizes, random, made, version, manifest)) {
            return {};
        }
    }
    if (!made) {
        fs::remove(folder + "check");
        writeFile(folder + "s3ver.dat", printManifest(manifest, ManifestStyle::kPublished));
    }
    return version;
}

BenchVersion makeOneItemVersion(const std::string& siteFolder, uint64_t size) {
    BenchVersion version;
    version.site = siteFolder;
    const std::string folder = siteFolder + version.versionPath + "/";
    FileItem item;
    item.name = "big";
    item.file = "big.bin";
    item.version = 1;
    item.size = std::to_string(size);
    version.itemFiles.push_back(item.file);
    version.itemBytes = size;
    if (fs::exists(folder + "s3ver.dat")) {
        return version;
    }
    // One block of random bytes over and over: memory sees a large item, the
    // packer and the disk a small one.
    Random random;
    const std::string block = benchContents(random, 256 << 10, false);
    std::string bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        // The last copy is clipped: a size of 300,000 takes 262,144 bytes and then 37,856.
        bytes.append(block, 0, std::min<uint64_t>(block.size(), size - bytes.size()));
    }
    writeFile(folder + item.file, packLzmaAlone(bytes));
    item.check = md5OfData(bytes.data(), bytes.size());
    writeFile(folder + "s3ver.dat", printManifest({item}, ManifestStyle::kPublished));
    return version;
}
