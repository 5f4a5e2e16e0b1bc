#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/chunk_index.h"

// What cutting one item into the store did.
struct ChunkedItem {
    ItemChunks chunks;
    std::vector<std::string> newChunks;  // paths below the channel folder
    uint64_t newStoredBytes = 0;
};

// Cuts the file at sourcePath by the content rule (base/content_chunker.h)
// and writes each chunk the channel's store lacks, compressed when that makes
// it smaller, under a temporary name first so that the store never holds a
// part. Reads the file in blocks: memory does not grow with its size.
bool writeItemChunks(const std::string& sourcePath, const std::string& channelFolder,
                     ChunkedItem& result, std::string& error);
