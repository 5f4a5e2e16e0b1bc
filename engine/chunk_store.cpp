#include "engine/chunk_store.h"

#include <zstd.h>

#include <cstring>

std::string chunkStoreName(const Sha256& name) {
    const std::string hex = sha256Hex(name);
    return hex.substr(0, 2) + "/" + hex;
}

std::string chunkStorePath(const Sha256& name) {
    return std::string(kChunkStoreFolder) + "/" + chunkStoreName(name);
}

bool unpackChunk(const char* stored, size_t storedSize, const ChunkRef& chunk,
                 std::vector<char>& bytes) {
    if (storedSize != chunk.stored) {
        return false;
    }
    bytes.resize(chunk.size);
    if (!chunk.compressed()) {
        std::memcpy(bytes.data(), stored, storedSize);
    } else {
        // The frame's own size field is untrusted: the output buffer is the
        // index's size, and anything else than exactly that is refused.
        const size_t decoded = ZSTD_decompress(bytes.data(), bytes.size(), stored, storedSize);
        if (ZSTD_isError(decoded) || decoded != chunk.size) {
            return false;
        }
    }
    return sha256Of(bytes.data(), bytes.size()) == chunk.name;
}
