/*
 * Paces several transfers as one by keeping the moment, nextFreeUs_, at which the bytes counted so
 * far are paid for at the limit. A received block pushes that moment on, and its transfer is told
 * how long to wait for it. One mutex guards limit, pause flag and readout; delayAfter and
 * restartReadoutLocked expect the caller to hold it already.
 */
#include "net/transfer_pacer.h"

#include <algorithm>
#include <chrono>

#include "base/tick_count.h"
#include "net/transfer_pacing.h"

namespace {

// Bytes that were not taken while the transfers idled may be taken at once
// up to this much time's worth; more would let a stalled transfer burst.
constexpr uint64_t kBurstUs = 100 * 1000;

uint64_t nowMicroseconds() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

TransferPacer::TransferPacer() : readoutStartTick_(tickCount()) {}

void TransferPacer::setPaused(bool paused) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag changes no delay here; a transfer has to ask paused() itself.
    paused_ = paused;
    restartReadoutLocked();
}

bool TransferPacer::paused() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return paused_;
}

void TransferPacer::setLimit(uint32_t bytesPerSecond) {
    std::lock_guard<std::mutex> lock(mutex_);
    limit_ = bytesPerSecond;
    // Debt from the old limit is dropped, so the next block is charged at the new rate alone.
    nextFreeUs_ = 0;
}

uint32_t TransferPacer::limit() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return limit_;
}

uint32_t TransferPacer::onReceived(uint64_t n) {
    return onReceivedAtForTesting(n, nowMicroseconds());
}

uint32_t TransferPacer::onReceivedAtForTesting(uint64_t n, uint64_t nowUs) {
    std::lock_guard<std::mutex> lock(mutex_);
    readoutBytes_ += n;
    return delayAfter(n, nowUs);
}

uint32_t TransferPacer::delayAfter(uint64_t n, uint64_t nowUs) {
    if (limit_ == 0) {
        return 0;
    }
    uint64_t earliest = nowUs > kBurstUs ? nowUs - kBurstUs : 0;
    // At 100000 bytes per second and 10 s, an idle pacer starts from 9.9 s; 50000 bytes cost 0.5
    // s, so the wait lasts until 10.4 s, 400 ms. Another 50000 at the same moment make it 900 ms.
    nextFreeUs_ = std::max(nextFreeUs_, earliest) + n * 1000000 / limit_;
    return nextFreeUs_ > nowUs ? static_cast<uint32_t>((nextFreeUs_ - nowUs) / 1000) : 0;
}

TransferPacer::Readout TransferPacer::readout() const {
    std::lock_guard<std::mutex> lock(mutex_);
    RateReading reading = averageRate(tickCount(), readoutStartTick_, readoutBytes_);
    return {readoutBytes_, reading.elapsedMs, reading.settled ? reading.kibPerSecond : 0};
}

void TransferPacer::restartReadout() {
    std::lock_guard<std::mutex> lock(mutex_);
    restartReadoutLocked();
}

void TransferPacer::restartReadoutLocked() {
    readoutStartTick_ = tickCount();
    readoutBytes_ = 0;
}
