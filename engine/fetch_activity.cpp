/*
 * Keeps one status per item in flight, keyed by queue index, in a map under one mutex. A fetch
 * calls begin, then progress or retrying as things happen, then end, which drops the entry.
 * Progress and retry reports for an index without an entry are ignored, and readers get copies.
 */
#include "engine/fetch_activity.h"

void FetchActivity::begin(size_t index, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    TransferStatus& status = inFlight_[index];
    status = TransferStatus{};
    status.item = name;
}

// Bytes flowing again mean the retry is over.
void FetchActivity::progress(size_t index, uint64_t bytes, std::optional<uint64_t> total) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = inFlight_.find(index);
    if (found == inFlight_.end()) {
        return;
    }
    TransferStatus& status = found->second;
    status.bytesDone = bytes;
    // An unknown total is stored as 0.
    status.bytesTotal = total.value_or(0);
    status.retryCause.clear();
    status.attempt = 0;
    status.attempts = 0;
    status.retryInMs = 0;
}

void FetchActivity::retrying(size_t index, uint32_t nextAttempt, uint32_t attempts,
                             const std::string& cause, uint32_t pauseMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = inFlight_.find(index);
    if (found == inFlight_.end()) {
        return;
    }
    TransferStatus& status = found->second;
    status.retryCause = cause;
    status.attempt = nextAttempt;
    status.attempts = attempts;
    status.retryInMs = pauseMs;
}

void FetchActivity::end(size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    inFlight_.erase(index);
}

std::optional<size_t> FetchActivity::oldest() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (inFlight_.empty()) {
        return std::nullopt;
    }
    // The map is sorted by index, so the oldest item is the one with the lowest index: with 3 and
    // 5 in flight this gives 3, even if 5 began first.
    return inFlight_.begin()->first;
}

TransferStatus FetchActivity::status() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inFlight_.empty() ? TransferStatus{} : inFlight_.begin()->second;
}
