#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/chunk_index.h"

// The channel's chunk store: every chunk of every version once, in the
// channel folder, under a name made from its SHA-256. A name never changes
// its bytes, so a cache may keep a chunk for ever. Compressed chunks are
// zstd frames.
inline constexpr char kChunkStoreFolder[] = "chunks";

// Where a chunk lies in the store: "ab/ab01...", a folder per first byte.
std::string chunkStoreName(const Sha256& name);
// Where a chunk lies below the channel folder: "chunks/ab/ab01...".
std::string chunkStorePath(const Sha256& name);

// The chunk from the bytes the store holds for it; false unless they unpack
// to exactly its size and digest.
bool unpackChunk(const char* stored, size_t storedSize, const ChunkRef& chunk,
                 std::vector<char>& bytes);
