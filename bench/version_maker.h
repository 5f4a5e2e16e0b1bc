#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/fixed_random.h"

// A published version for the update benchmark: packed items of mixed sizes
// and kinds of content, and one 7-Zip archive of many small files, laid out
// below site/game/v1/ as the content server serves it.
struct BenchVersion {
    std::string site;                      // the server's root folder
    std::string versionPath = "/game/v1";  // below the host
    std::vector<std::string> itemFiles;    // file values of the packed items
    std::string archiveFile;               // file value of the archive
    uint64_t itemBytes = 0;                // unpacked bytes of the items
    uint64_t archiveContentBytes = 0;      // unpacked bytes inside the archive
};

struct BenchVersionShape {
    int items = 1200;
    uint64_t itemBytes = 224ull << 20;
    int archiveFiles = 800;
    uint64_t archiveBytes = 32ull << 20;
};

// Makes the version below siteFolder unless a finished one is there already
// (the manifest is written last). Empty site on failure.
BenchVersion makeBenchVersion(const std::string& siteFolder, const BenchVersionShape& shape);

// A version of one packed item of size bytes below siteFolder, unless made
// before.
BenchVersion makeOneItemVersion(const std::string& siteFolder, uint64_t size);

// Log-uniform sizes from 512 bytes to 8192 times that, scaled to total.
std::vector<uint64_t> mixedSizes(FixedRandom& random, int count, uint64_t total);

// size bytes: text-like (packs to a third or so) or random, like the already
// packed textures and sounds of a game.
std::string benchContents(FixedRandom& random, uint64_t size, bool textLike);
