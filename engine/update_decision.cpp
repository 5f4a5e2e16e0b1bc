// Which items of the manifest a run fetches: those the record and the files
// do not hold at the manifest's version, each variant set resolved to the
// variant the selector picks.
#include "base/log.h"
#include "base/md5.h"
#include "base/paths.h"
#include "base/text.h"
#include "engine/channel_signature.h"
#include "engine/item_contents.h"
#include "engine/update_thread.h"
#include "engine/user_texts.h"
#include "engine/variant_table.h"
#include "engine/version_decision.h"

bool UpdateThread::plan(Run& run) {
    int64_t total = 0;
    int64_t queued = 0;
    // Items are decided in stretches that end before an item with variants:
    // choosing its variant may fetch and log, and must still come after
    // every earlier item was decided and logged.
    size_t decided = 0;
    for (size_t i = 0; i < remoteItems_.size(); ++i) {
        FileItem& remote = remoteItems_[i];
        total += static_cast<int64_t>(statedSize(remote).value_or(0));
        if (!remote.verdata.empty()) {
            queued += queueFetches(run, decided, i);
            decided = i;
            if (!chooseVariantOf(remote)) {
                return false;
            }
        }
    }
    queued += queueFetches(run, decided, remoteItems_.size());
    if (!run.queue.empty()) {
        if (total != 0) {
            run.reporter.postKilobytes(kUpdateTotalKB, total);
        }
        if (queued != 0) {
            run.reporter.postKilobytes(kUpdatePresentKB, total - queued);
        }
    }
    return true;
}

// Signed metadata vouches for an item's bytes through the digests the
// manifest gives; an item with none (an archive from an older publisher)
// could be anything the server likes.
bool UpdateThread::bindsEveryQueuedBody(const Run& run) {
    if (!requireSignedMetadata_) {
        return true;
    }
    for (const FileItem& item : run.queue) {
        if (item.check.empty() && item.sha256.empty()) {
            log(RES, ERR, "Refused item %s: the signed manifest gives no digest of its bytes",
                item.name.c_str());
            run.reporter.fail(metadataRefusalText(MetadataCheck::kUnsigned),
                              metadataFailureStage(MetadataCheck::kUnsigned));
            return false;
        }
    }
    return true;
}

// Queues the manifest's items from .. to - 1 that have to be fetched, and
// returns their stated size.
int64_t UpdateThread::queueFetches(Run& run, size_t from, size_t to) {
    std::vector<ItemAndRecord> items;
    for (size_t i = from; i < to; ++i) {
        auto local = localIndex_.find(remoteItems_[i].name);
        items.push_back(
            {&remoteItems_[i], local == localIndex_.end() ? nullptr : &localItems_[local->second]});
    }
    const std::vector<bool> fetch = needsFetchEach(
        items, localRoot_, fileStates_,
        verifyFiles_ ? FileReading::kReadEvery : FileReading::kTrustCache, StopFlag(stopRequested));
    int64_t queued = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (fetch[i] && !isStoodInFor(*items[i].remote, items[i].local)) {
            run.queue.push_back(*items[i].remote);
            queued += static_cast<int64_t>(statedSize(*items[i].remote).value_or(0));
        }
    }
    return queued;
}

bool UpdateThread::isStoodInFor(const FileItem& remote, const FileItem* local) const {
    std::string fileName = localFileName(remote);
    std::string standIn = standInName_;
    toLowerInPlace(fileName);
    toLowerInPlace(standIn);
    return local && !standIn.empty() && fileName == standIn && !remote.check.empty() &&
           remote.version <= local->version && !fileExists(targetPath(localRoot_, remote)) &&
           md5OfFile(standInPath_) == remote.check;
}

bool UpdateThread::chooseVariantOf(FileItem& item) {
    if (!variantTableLoaded_ && !loadVariantTable(item.verdata)) {
        return false;
    }
    if (!chooseVariant(variantTable_, selectorValue_, item)) {
        log(RES, ERR, "Get ver amount err: %s", item.name.c_str());
        reporter().fail(user_text::kFetchFailed, kFailedLater);
        return false;
    }
    return true;
}

// The first variant set met names the one table of the run.
bool UpdateThread::loadVariantTable(const std::string& verdata) {
    const std::string path = variantFolder(verdata) + "config.ini";
    RefPtr<MemStream> text =
        manifestHttp_.requestDocument(host_, path, manifestTimeoutMs_, manifestAttempts_);
    if (!text) {
        log(RES, ERR, "Get ver file err _serverIp:%s file:%s", host_.c_str(), path.c_str());
        reporter().fail(user_text::kFetchFailed, kFailedLater, faultOf(manifestHttp_));
        return false;
    }
    VariantSelector selector = variantSelector();
    if (!selector) {
        log(RES, ERR, "Get func err!");
        reporter().fail(user_text::kFetchFailed, kFailedLater);
        return false;
    }
    variantTableLoaded_ = true;
    selectorValue_ = static_cast<uint32_t>(selector());
    variantTable_.parse(text.get());
    return true;
}
