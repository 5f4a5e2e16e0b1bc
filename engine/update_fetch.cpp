// Fetching items into the engine's working folder (item_staging.h), one at
// a time on one connection or several at once, each from where an earlier
// run left it or from its chunks (update_chunk_assembly.cpp).
#include <algorithm>
#include <cstring>
#include <thread>

#include "base/log.h"
#include "engine/item_contents.h"
#include "engine/update_fetcher.h"
#include "engine/user_texts.h"
#include "engine/variant_table.h"
#include "net/http_failure.h"

namespace {

// Bytes that do not match the manifest are fetched once more: a cache on the
// way may hold a stale copy.
constexpr int kFetchesOfWrongContents = 2;

// Unless the owner sets the attempts, an archive is fetched until it arrives;
// the pauses keep a failing server from being hammered while staying short
// enough not to be noticed.
constexpr uint32_t kFirstRetryPauseMs = 100;
constexpr uint32_t kLongestRetryPauseMs = 3200;

}  // namespace

struct UpdateThread::LastPhase {
    std::mutex mutex;
    size_t next = 0;               // the queue position the next item starts at
    std::optional<Fetch> failure;  // the first failure, which ends the phase
};

std::vector<VHttp*> UpdateThread::itemConnections() {
    std::vector<VHttp*> connections;
    for (auto& fetcher : fetchers_) {
        connections.push_back(&fetcher->http);
    }
    return connections;
}

// Every fetcher takes the next item of the queue until it is empty or an
// item failed; each item is announced as it starts, in queue order.
bool UpdateThread::fetchRemaining(Run& run) {
    if (!prepareChunks(run)) {
        return false;
    }
    LastPhase phase;
    const size_t helpers = std::min(fetchers_.size(), run.queue.size());
    std::vector<std::thread> threads;
    for (size_t i = 1; i < helpers; ++i) {
        threads.emplace_back([this, &run, &phase, i] { fetchQueued(run, phase, *fetchers_[i]); });
    }
    fetchQueued(run, phase, *fetchers_.front());
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (phase.failure) {
        return reportFetchFailure(run, *phase.failure);
    }
    return !stopRequested;
}

void UpdateThread::fetchQueued(Run& run, LastPhase& phase, Fetcher& fetcher) {
    const size_t count = run.queue.size();
    for (;;) {
        size_t index;
        {
            std::lock_guard<std::mutex> lock(phase.mutex);
            if (phase.failure || phase.next == count) {
                return;
            }
            index = phase.next++;
            run.reporter.post(kUpdateItem, static_cast<intptr_t>(count * 65536 + index + 1));
        }
        if (stopRequested) {
            return;
        }
        const Fetch fetched = fetchItem(run.queue[index], index, fetcher);
        if (fetched != Fetch::kFetched) {
            std::lock_guard<std::mutex> lock(phase.mutex);
            if (!phase.failure) {
                phase.failure = fetched;
            }
            return;
        }
    }
}

bool UpdateThread::reportFetchFailure(const Run& run, Fetch fetched) {
    switch (fetched) {
        case Fetch::kNotStored:
            run.reporter.fail(user_text::kWrite, kFailedLater, FetchFault::kNotStored);
            break;
        case Fetch::kRefused:
            run.reporter.fail(user_text::kFetchFailed, kFailedLater, FetchFault::kRefused);
            break;
        default:
            run.reporter.fail(user_text::kFetchFailed, kFailedLater, FetchFault::kUnanswered);
    }
    return false;
}

FetchFault UpdateThread::faultOf(const VHttp& http) {
    return http.lastFailure() == HttpFailure::kPermanent ? FetchFault::kRefused
                                                         : FetchFault::kUnanswered;
}

UpdateThread::Fetch UpdateThread::fetchItem(FileItem& item, size_t index, Fetcher& fetcher) {
    if (chunks_ && assembleFromChunks(item)) {
        return Fetch::kFetched;
    }
    ItemStaging staging(item, workFolder_, fetcher.http, StopFlag(stopRequested));
    fetcher.index = index;
    activity_.begin(index, item.file);
    staging.onProgress([this, index](uint64_t bytes, std::optional<uint64_t> total) {
        activity_.progress(index, bytes, total);
    });
    const Fetch fetched =
        staging.complete() ? Fetch::kFetched : fetchStaged(item, staging, fetcher.http);
    activity_.end(index);
    if (fetched == Fetch::kFetched) {
        item.staged = staging.contentsPath();
    }
    return fetched;
}

// A failed fetch is logged here; the caller decides what it means. The
// server is held to the item's bound before the first byte, and what arrives
// must unpack to the size and MD5 the manifest gives. A part an earlier run
// left is continued while the server still sends the same body; when it no
// longer does, the item starts over.
UpdateThread::Fetch UpdateThread::fetchStaged(FileItem& item, ItemStaging& staging, VHttp& http) {
    const std::string path = item.verdata.empty() ? serverPath_ + item.file : variantFilePath(item);
    const uint64_t limit = bodyLimitOf(item);
    for (int fetches = 0; fetches < kFetchesOfWrongContents;) {
        const uint64_t from = std::min(staging.resumeFrom(), limit);
        http.ifRange = from > 0 ? staging.validator() : std::string();
        http.setBodyLimit(limit - from);
        if (!http.requestInto(staging, host_, path, itemTimeoutMs_, itemAttempts_, from, -1)) {
            if (staging.writeError() != 0) {
                noteItemFailure(item, std::strerror(staging.writeError()));
                return Fetch::kNotStored;
            }
            if (from > 0 && !stopRequested && http.lastFailure() == HttpFailure::kPermanent) {
                staging.discard();
                continue;
            }
            log(MAIN, ERR, "install file item %s err", item.name.c_str());
            noteItemFailure(item, http.lastFailureText());
            return http.lastFailure() == HttpFailure::kPermanent ? Fetch::kRefused : Fetch::kFailed;
        }
        switch (staging.finish()) {
            case ContentsCheck::kGood:
                return Fetch::kFetched;
            case ContentsCheck::kNotStored:
                noteItemFailure(item, std::strerror(staging.writeError()));
                return Fetch::kNotStored;
            default:
                staging.discard();
                ++fetches;
        }
    }
    log(MAIN, ERR, "install file item %s err", item.name.c_str());
    return Fetch::kRefused;
}

// Transient failures are tried again until they pass or the run is stopped,
// or only within the attempts the owner set; an archive that cannot be what
// the manifest says is given up at once. A part fetched before a failure is
// continued, not fetched again.
UpdateThread::Fetch UpdateThread::fetchArchive(FileItem& item) {
    uint32_t pause = kFirstRetryPauseMs;
    while (!stopRequested) {
        const Fetch fetched = fetchItem(item, 0, *fetchers_.front());
        if (fetched != Fetch::kFailed || !archiveFetchesUntilStopped_) {
            return fetched;
        }
        if (waitForStop(pause)) {
            break;
        }
        pause = std::min(pause * 2, kLongestRetryPauseMs);
    }
    return Fetch::kFailed;
}

void UpdateThread::noteItemFailure(const FileItem& item, const std::string& cause) {
    log(MAIN, ERR, "Item %s: %s", item.name.c_str(), cause.c_str());
    std::lock_guard<std::mutex> lock(failureMutex_);
    itemFailureText_ = item.file + ": " + cause;
}
