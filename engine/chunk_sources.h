#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/vfile.h"
#include "engine/chunk_index.h"

// Where the chunks of a version already lie in an install: in the local
// files, at offsets found by cutting them by the publisher's rule or taken
// from the chunk index they were installed from, and in the engine's chunk
// cache, one file per fetched chunk named after its digest. A place is only
// a hint: the bytes read from it must have the chunk's digest.
class ChunkSources {
  public:
    // cacheFolder ends with a separator.
    explicit ChunkSources(std::string cacheFolder) : cacheFolder_(std::move(cacheFolder)) {}

    // Cuts the file and notes every chunk in it; reads it in blocks.
    void addCutFile(const std::string& path);
    // The chunks the file held when it was installed, by its index entry.
    void addIndexedFile(const std::string& path, const ItemChunks& chunks);

    // The files one reader keeps open: an item is put together from
    // thousands of chunks, mostly of one or two files, and opening a file
    // for each would cost more than reading it. One per thread.
    class OpenFiles {
      public:
        FILE* at(const std::string& path, uint64_t offset);

      private:
        std::unordered_map<std::string, std::unique_ptr<VFile>> files_;
    };

    // Whether a place of the chunk is known, or the cache holds it.
    bool has(const ChunkRef& chunk) const;
    // The chunk's bytes from the first place that still holds them.
    bool read(const ChunkRef& chunk, std::vector<char>& bytes, OpenFiles& files) const;

    // Keeps a fetched chunk (whose digest was checked) in the cache, under a
    // temporary name first so that a kill never leaves a part under its
    // name. False when it could not be written.
    bool keep(const ChunkRef& chunk, const std::vector<char>& bytes) const;

  private:
    struct Place {
        std::string path;
        uint64_t offset;
    };
    struct DigestHash {
        size_t operator()(const Sha256& digest) const;
    };

    std::string cachePath(const Sha256& name) const;
    static bool readPlace(FILE* file, const ChunkRef& chunk, std::vector<char>& bytes);

    std::string cacheFolder_;
    std::unordered_map<Sha256, std::vector<Place>, DigestHash> places_;
};
