/*
 * Maps chunk digests to places in local files, and gives a chunk's bytes from one of those places
 * or else from the cache folder. The two add methods fill the map; looking up, reading and keeping
 * leave it unchanged. Whatever is read is hashed again, so a stale place costs a wasted read but
 * never yields wrong bytes.
 */
#include "engine/chunk_sources.h"

#include <cstring>

#include "base/content_chunker.h"
#include "base/vfile.h"
#include "platform/files.h"

namespace {

// A file holds a chunk in more than one place only by chance; a few places
// are plenty, and a hostile index cannot make the list grow.
constexpr size_t kMostPlacesPerChunk = 4;

}  // namespace

// A SHA-256 digest is already evenly spread, so its first bytes serve as the hash. They are copied
// because the digest need not be aligned for a size_t.
size_t ChunkSources::DigestHash::operator()(const Sha256& digest) const {
    size_t value = 0;
    std::memcpy(&value, digest.data(), sizeof value);
    return value;
}

// A file that cannot be opened adds no places; its chunks then have to come from elsewhere.
void ChunkSources::addCutFile(const std::string& path) {
    VFile file;
    if (!file.open(path, VFile::kRead)) {
        return;
    }
    ChunkReader reader([&file](uint8_t* into, size_t most) { return file.readBlock(into, most); });
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint64_t offset = 0;
    while (reader.next(data, size)) {
        std::vector<Place>& places = places_[sha256Of(data, size)];
        if (places.size() < kMostPlacesPerChunk) {
            places.push_back({path, offset});
        }
        offset += size;
    }
}

// Trusts the entry's sizes for the offsets and does not open the file: chunks of 5, 6 and 5 bytes
// are noted at 0, 5 and 11.
void ChunkSources::addIndexedFile(const std::string& path, const ItemChunks& chunks) {
    uint64_t offset = 0;
    for (const ChunkRef& chunk : chunks.chunks) {
        std::vector<Place>& places = places_[chunk.name];
        if (places.size() < kMostPlacesPerChunk) {
            places.push_back({path, offset});
        }
        // Moves on even when the place was not noted, or the offsets of all later chunks would be
        // wrong.
        offset += chunk.size;
    }
}

std::string ChunkSources::cachePath(const Sha256& name) const {
    return cacheFolder_ + sha256Hex(name);
}

// A hint, not a promise: a cached file is judged by its size alone, and a noted place is not
// looked at, so a read may still fail.
bool ChunkSources::has(const ChunkRef& chunk) const {
    return places_.count(chunk.name) != 0 ||
           platform::fileSizeOf(cachePath(chunk.name)) == std::optional<uint64_t>(chunk.size);
}

FILE* ChunkSources::OpenFiles::at(const std::string& path, uint64_t offset) {
    std::unique_ptr<VFile>& file = files_[path];
    if (!file) {
        file = std::make_unique<VFile>();
        // A file that fails to open stays in the map unopened, so later chunks get null without
        // another attempt.
        file->open(path, VFile::kRead);
    }
    // Chunks of one file share its handle, so the position holds just until the next call for that
    // path.
    return file->isOpen() && platform::seekTo(file->handle, offset) ? file->handle : nullptr;
}

bool ChunkSources::read(const ChunkRef& chunk, std::vector<char>& bytes, OpenFiles& files) const {
    auto found = places_.find(chunk.name);
    if (found != places_.end()) {
        for (const Place& place : found->second) {
            if (readPlace(files.at(place.path, place.offset), chunk, bytes)) {
                return true;
            }
        }
    }
    // Fetched chunks are read once each: their files are not kept open.
    VFile cached;
    return cached.open(cachePath(chunk.name), VFile::kRead) &&
           readPlace(cached.handle, chunk, bytes);
}

// After false the buffer may hold bytes that are not the chunk.
bool ChunkSources::readPlace(FILE* file, const ChunkRef& chunk, std::vector<char>& bytes) {
    bytes.resize(chunk.size);
    return file && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
           sha256Of(bytes.data(), bytes.size()) == chunk.name;
}

bool ChunkSources::keep(const ChunkRef& chunk, const std::vector<char>& bytes) const {
    const std::string path = cachePath(chunk.name);
    const std::string part = path + ".part";
    platform::createDirectory(cacheFolder_);
    // Clears a part that a killed run may have left under this name.
    platform::removeEntry(part);
    FILE* file = platform::createNewFile(part);
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first so that the handle is released even after a short write. It also
    // flushes, so its failure means the bytes may not be on disk, and the rename must not follow.
    return std::fclose(file) == 0 && written && platform::renameEntry(part, path);
}
