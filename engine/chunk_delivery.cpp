#include "engine/chunk_delivery.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "base/log.h"
#include "base/md5.h"
#include "engine/chunk_store.h"
#include "engine/item_contents.h"
#include "net/vhttp.h"
#include "platform/files.h"

namespace {

// A cache on the way may hold a stale copy: bytes that are not the chunk are
// fetched once more before the item falls back.
constexpr int kFetchesOfWrongChunk = 2;
// Chunks asked for at once on one connection: enough to keep a link of a
// few MB/s busy across a round trip of tens of milliseconds.
constexpr size_t kChunksAsked = 32;
// An item of which the install holds less than a quarter is fetched whole:
// chunk by chunk it would cost more requests and pack worse.
constexpr uint64_t kLeastPresentShare = 4;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

std::string storePath(const ChunkRef& chunk, const ChunkServer& server) {
    return server.storeFolder + chunkStorePath(chunk.name).substr(sizeof kChunkStoreFolder);
}

}  // namespace

std::string chunkStoreFolder(const std::string& versionFolder) {
    std::string folder = versionFolder;
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string("/") : folder.substr(0, slash + 1);
    return folder + kChunkStoreFolder + "/";
}

const ItemChunks* ChunkDelivery::chunksOf(const FileItem& item) const {
    const ItemChunks* chunks = findItemChunks(index_, item.name);
    const std::optional<uint64_t> size = statedSize(item);
    // An archive is deleted once unpacked: no install holds its chunks.
    if (!chunks || item.check.empty() || item.unzip == "1" || !size || *size != chunks->size()) {
        return nullptr;
    }
    return chunks;
}

void ChunkDelivery::choose(const std::vector<FileItem>& items) {
    for (const FileItem& item : items) {
        const ItemChunks* chunks = chunksOf(item);
        if (!chunks) {
            continue;
        }
        uint64_t present = 0;
        for (const ChunkRef& chunk : chunks->chunks) {
            present += sources_.has(chunk) ? chunk.size : 0;
        }
        if (present >= chunks->size() / kLeastPresentShare) {
            chosen_.insert(item.name);
        }
    }
}

std::vector<ChunkRef> ChunkDelivery::missing(const std::vector<FileItem>& items) const {
    std::vector<ChunkRef> result;
    std::set<Sha256> listed;
    for (const FileItem& item : items) {
        const ItemChunks* chunks = chosen(item) ? chunksOf(item) : nullptr;
        if (!chunks) {
            continue;
        }
        for (const ChunkRef& chunk : chunks->chunks) {
            if (!sources_.has(chunk) && listed.insert(chunk.name).second) {
                result.push_back(chunk);
            }
        }
    }
    return result;
}

void ChunkDelivery::fetch(const std::vector<ChunkRef>& chunks,
                          const std::vector<VHttp*>& connections, const ChunkServer& server,
                          const std::atomic<bool>& stopped) const {
    std::mutex mutex;
    size_t next = 0;
    const size_t helpers = std::min(connections.size(), chunks.size());
    // Chunks are small: one at a time, a connection would spend most of its
    // time waiting a round trip for each. Each takes a batch, asks for all of
    // it at once and reads the answers as they stream in; the batches shrink
    // towards the end so that the connections finish together.
    const auto work = [&](VHttp& http) {
        for (;;) {
            size_t first;
            size_t count;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (next == chunks.size() || stopped) {
                    return;
                }
                count = std::clamp<size_t>((chunks.size() - next) / helpers, 1, kChunksAsked);
                first = next;
                next += count;
            }
            std::vector<std::string> paths;
            for (size_t i = first; i < first + count; ++i) {
                paths.push_back(storePath(chunks[i], server));
            }
            http.sendAhead(server.host, paths, server.timeoutMs);
            for (size_t i = first; i < first + count && !stopped; ++i) {
                fetchOne(chunks[i], http, server);
            }
        }
    };
    std::vector<std::thread> threads;
    for (size_t i = 1; i < helpers; ++i) {
        threads.emplace_back([&work, &connections, i] { work(*connections[i]); });
    }
    if (helpers > 0) {
        work(*connections.front());
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

bool ChunkDelivery::fetchOne(const ChunkRef& chunk, VHttp& http, const ChunkServer& server) const {
    const std::string path = storePath(chunk, server);
    std::vector<char> bytes;
    for (int fetches = 0; fetches < kFetchesOfWrongChunk; ++fetches) {
        http.ifRange.clear();
        http.setBodyLimit(chunk.stored);
        RefPtr<MemStream> body =
            http.request(server.host, path, server.timeoutMs, server.attempts, 0, -1);
        if (!body) {
            log(RES, ERR, "Chunk %s not fetched: %s", path.c_str(), http.lastFailureText().c_str());
            return false;
        }
        if (unpackChunk(body->data(), body->size(), chunk, bytes)) {
            return sources_.keep(chunk, bytes);
        }
        log(RES, ERR, "Chunk %s is not what the index says", path.c_str());
    }
    return false;
}

ChunkDelivery::Assembly ChunkDelivery::assemble(const FileItem& item,
                                                const std::string& output) const {
    const ItemChunks* chunks = chosen(item) ? chunksOf(item) : nullptr;
    if (!chunks) {
        return Assembly::kIncomplete;
    }
    platform::removeEntry(output);
    std::unique_ptr<FILE, FileCloser> file(platform::createNewFile(output));
    if (!file) {
        return Assembly::kNotStored;
    }
    Md5Digest digest;
    std::vector<char> bytes;
    ChunkSources::OpenFiles files;
    for (const ChunkRef& chunk : chunks->chunks) {
        if (!sources_.read(chunk, bytes, files)) {
            log(RES, ERR, "Item %s: chunk %s is nowhere, fetching the item whole",
                item.name.c_str(), sha256Hex(chunk.name).c_str());
            return Assembly::kIncomplete;
        }
        if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
            return Assembly::kNotStored;
        }
        digest.add(bytes.data(), bytes.size());
    }
    if (!platform::flushToDisk(file.get())) {
        return Assembly::kNotStored;
    }
    const std::string md5 = digest.finish();
    if (md5 != item.check) {
        log(RES, ERR, "MD5 of %s put together from chunks is %s, the manifest says %s",
            item.name.c_str(), md5.c_str(), item.check.c_str());
        return Assembly::kIncomplete;
    }
    return Assembly::kAssembled;
}
