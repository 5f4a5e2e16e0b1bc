#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/sha256.h"

// The chunk index of a version lies beside its manifest, named after it plus
// kChunkIndexSuffix, and is signed like it. For each item cut into chunks it
// lists the chunks in order; the chunks themselves lie in the channel's chunk
// store (chunk_store.h). Binary, numbers little-endian:
//
//   "vela-chunks 1\n"
//   u32 item count, then per item:
//     u16 name length, the item's name (as in the manifest)
//     u32 chunk count, then per chunk:
//       32 bytes SHA-256 of the chunk's bytes, u32 size, u32 stored size
//
// A chunk is stored as it is when its stored size equals its size, else
// compressed. An index comes from the content server: every count is held to
// a hard cap before anything is allotted for it.
inline constexpr char kChunkIndexSuffix[] = ".chunks";

// Above every chunk any publisher cuts (base/content_chunker.h), so a
// publisher may change its limits without old clients refusing the index.
inline constexpr uint32_t kMostChunkBytes = 1 << 20;
inline constexpr uint32_t kMostIndexedItems = 1 << 20;
inline constexpr uint16_t kMostItemNameBytes = 1024;
inline constexpr uint64_t kMostIndexedItemBytes = uint64_t{1} << 40;

// Items smaller than this are not cut: below some eight chunks of the
// average size a change touches most of the item's chunks anyway, and the
// item's index entry and requests would cost more than fetching it whole.
// Clients ask for an index only when an item to fetch is this large.
inline constexpr uint64_t kLeastChunkedItemBytes = 128 * 1024;

struct ChunkRef {
    Sha256 name{};
    uint32_t size = 0;
    uint32_t stored = 0;

    bool compressed() const { return stored != size; }
};

struct ItemChunks {
    std::string item;
    std::vector<ChunkRef> chunks;

    uint64_t size() const;
};

std::string chunkIndexText(const std::vector<ItemChunks>& items);

// Nothing when the bytes are not an index within the caps: a short or long
// file, a chunk of no bytes or above kMostChunkBytes, a stored size above the
// size, an item name twice.
std::optional<std::vector<ItemChunks>> readChunkIndex(const char* data, size_t size);

// The item's entry; null when it has none.
const ItemChunks* findItemChunks(const std::vector<ItemChunks>& index, const std::string& item);
