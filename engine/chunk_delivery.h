#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/chunk_index.h"
#include "engine/chunk_sources.h"
#include "engine/file_item.h"

class VHttp;

// Where and how the chunks of the store are fetched.
struct ChunkServer {
    std::string host;
    std::string storeFolder;  // the store's path on the server, ending with "/"
    int32_t timeoutMs = 0;
    uint32_t attempts = 0;
};

// The chunk road of one run: items of the version's chunk index are put
// together from chunks already in the install and chunks fetched from the
// store into the engine's chunk cache. An item that cannot be put together
// exactly is left to the whole-item road.
class ChunkDelivery {
  public:
    ChunkDelivery(std::vector<ItemChunks> index, ChunkSources sources)
        : index_(std::move(index)), sources_(std::move(sources)) {}

    // The item's chunks, when the item can take this road: it has an entry
    // of its stated size, and a check sum to hold the result to.
    const ItemChunks* chunksOf(const FileItem& item) const;
    // Sends the items that gain by it down this road: those of which the
    // install holds a good part already. The others, a first install among
    // them, come whole, in one request and better compressed. Call once the
    // sources are known.
    void choose(const std::vector<FileItem>& items);
    bool chosen(const FileItem& item) const { return chosen_.count(item.name) != 0; }
    // The chunks of the chosen items that no place in the install holds,
    // each once.
    std::vector<ChunkRef> missing(const std::vector<FileItem>& items) const;

    // Fetches the chunks over the connections, one chunk at a time on each,
    // into the cache, until done or stopped. A chunk whose bytes are not the
    // chunk is fetched once more, then left out: its items fall back.
    void fetch(const std::vector<ChunkRef>& chunks, const std::vector<VHttp*>& connections,
               const ChunkServer& server, const std::atomic<bool>& stopped) const;
    bool fetchOne(const ChunkRef& chunk, VHttp& http, const ChunkServer& server) const;

    enum class Assembly { kAssembled, kIncomplete, kNotStored };
    // Writes the item's bytes to output, chunk by chunk, and holds them to
    // the manifest's size and MD5.
    Assembly assemble(const FileItem& item, const std::string& output) const;

    const std::vector<ItemChunks>& index() const { return index_; }
    ChunkSources& sources() { return sources_; }

  private:
    std::vector<ItemChunks> index_;
    ChunkSources sources_;
    std::set<std::string> chosen_;
};

// The store's path on the server: the folder "chunks" beside the version
// folder, both in the channel folder.
std::string chunkStoreFolder(const std::string& versionFolder);
