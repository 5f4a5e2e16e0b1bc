// The update engine's chunk road (chunk_delivery.h): where the version has a
// chunk index, the items of the last phase are put together from the chunks
// the install already holds and the ones fetched from the channel's store.
// Without an index, or where an item cannot be put together exactly, the
// item is fetched whole as before.
#include <algorithm>
#include <optional>

#include "base/log.h"
#include "base/md5.h"
#include "base/vfile.h"
#include "engine/channel_config.h"
#include "engine/channel_signature.h"
#include "engine/item_contents.h"
#include "engine/update_thread.h"
#include "platform/files.h"

namespace {

constexpr char kChunkCacheFolder[] = "chunks/";

}  // namespace

std::string UpdateThread::installedIndexPath() const {
    return localRoot_ + versionFile_ + kChunkIndexSuffix;
}

// Chunks the install lacks are fetched first, over every connection at once;
// what a stopped or killed run fetched is still in the cache.
bool UpdateThread::prepareChunks(const Run& run) {
    chunks_.reset();
    const bool chunked = std::any_of(run.queue.begin(), run.queue.end(), [](const FileItem& item) {
        return statedSize(item).value_or(0) >= kLeastChunkedItemBytes;
    });
    if (!chunked) {
        return true;
    }
    std::optional<std::vector<ItemChunks>> index;
    if (!fetchChunkIndex(index)) {
        return false;
    }
    if (!index) {
        return true;
    }
    chunks_ = std::make_unique<ChunkDelivery>(std::move(*index),
                                              ChunkSources(workFolder_ + kChunkCacheFolder));
    addInstalledChunks(chunks_->sources());
    for (const FileItem& item : run.queue) {
        if (chunks_->chunksOf(item)) {
            chunks_->sources().addCutFile(targetPath(localRoot_, item));
        }
    }
    chunks_->choose(run.queue);
    const std::vector<ChunkRef> missing = chunks_->missing(run.queue);
    chunks_->fetch(missing, itemConnections(),
                   {host_, chunkStoreFolder(serverPath_), itemTimeoutMs_, itemAttempts_},
                   stopRequested);
    return !stopRequested;
}

// False when a required signature refuses the index, as it would refuse the
// manifest; `index` stays empty when the version has none the engine can read.
bool UpdateThread::fetchChunkIndex(std::optional<std::vector<ItemChunks>>& index) {
    const std::string path = serverPath_ + versionFile_ + kChunkIndexSuffix;
    VHttp& http = *itemConnections().front();
    http.ifRange.clear();
    http.setBodyLimit(kMaxChannelDocumentBytes);
    RefPtr<MemStream> text =
        http.requestDocument(host_, path, manifestTimeoutMs_, manifestAttempts_);
    if (!text) {
        log(RES, INFO, "No chunk index %s: %s", path.c_str(), http.lastFailureText().c_str());
        return true;
    }
    if (requireSignedMetadata_) {
        const MetadataCheck check =
            acceptChannelMetadata(http, host_, path, text->data(), text->size(), localRoot_,
                                  publisherKey_, SerialRecord::kCheckOnly);
        if (check != MetadataCheck::kAccepted) {
            reporter().fail(metadataRefusalText(check), metadataFailureStage(check));
            return false;
        }
    }
    index = readChunkIndex(text->data(), text->size());
    if (!index) {
        log(RES, ERR, "Chunk index %s is unreadable: every item is fetched whole", path.c_str());
    }
    return true;
}

// The index the installed files came with tells where their chunks lie, so a
// file that moved or was renamed costs nothing.
void UpdateThread::addInstalledChunks(ChunkSources& sources) const {
    const std::string path = installedIndexPath();
    if (platform::fileSizeOf(path).value_or(UINT64_MAX) > kMaxChannelDocumentBytes) {
        return;
    }
    VFile file;
    RefPtr<MemStream> text = file.open(path, VFile::kRead) ? file.readAll() : RefPtr<MemStream>();
    std::optional<std::vector<ItemChunks>> installed =
        text ? readChunkIndex(text->data(), text->size()) : std::nullopt;
    for (const ItemChunks& entry : installed.value_or(std::vector<ItemChunks>{})) {
        auto local = localIndex_.find(entry.item);
        if (local == localIndex_.end()) {
            continue;
        }
        const std::string file = targetPath(localRoot_, localItems_[local->second]);
        if (platform::fileSizeOf(file) == std::optional<uint64_t>(entry.size())) {
            sources.addIndexedFile(file, entry);
        }
    }
}

bool UpdateThread::assembleFromChunks(FileItem& item) {
    const std::string output =
        workFolder_ + md5OfData(item.name.data(), item.name.size()) + kChunkIndexSuffix;
    if (chunks_->assemble(item, output) != ChunkDelivery::Assembly::kAssembled) {
        platform::removeEntry(output);
        return false;
    }
    item.staged = output;
    return true;
}

// Only after every item is in place: the next run trusts nothing of it
// without checking each chunk's digest, but a stale index would send it
// looking in the wrong places.
void UpdateThread::saveInstalledIndex() const {
    if (!chunks_) {
        return;
    }
    const std::string text = chunkIndexText(chunks_->index());
    ReplacingFile file;
    if (!file.open(installedIndexPath()) || !file.write(text.data(), text.size()) ||
        !file.commit()) {
        log(RES, ERR, "Write %s err", installedIndexPath().c_str());
    }
}
