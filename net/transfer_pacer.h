#pragma once

#include <cstdint>
#include <mutex>

// One speed limit, one pause switch and one readout shared by any number of
// transfers, each on its own thread: every VHttp given the same pacer counts
// its bytes here and waits as it says, so the limit holds for their sum and
// the readout shows their sum.
//
// Thread rule: any thread may make any call.
class TransferPacer {
  public:
    TransferPacer();
    TransferPacer(const TransferPacer&) = delete;
    TransferPacer& operator=(const TransferPacer&) = delete;

    struct Readout {
        uint64_t bytes = 0;        // since the readout started
        uint32_t elapsedMs = 0;    // as RateReading counts it
        int32_t kibPerSecond = 0;  // the last settled rate
    };

    // Pausing, and continuing, restarts the readout.
    void setPaused(bool paused);
    bool paused() const;
    // Bytes per second, 0 for no limit; applies from the next block on.
    void setLimit(uint32_t bytesPerSecond);
    uint32_t limit() const;

    // Counts n bytes one transfer just received; the milliseconds that
    // transfer should wait before it reads again.
    uint32_t onReceived(uint64_t n);
    // The same at a given time in microseconds, for checking the arithmetic.
    uint32_t onReceivedAtForTesting(uint64_t n, uint64_t nowUs);

    Readout readout() const;
    void restartReadout();

  private:
    uint32_t delayAfter(uint64_t n, uint64_t nowUs);
    void restartReadoutLocked();

    mutable std::mutex mutex_;
    bool paused_ = false;
    uint32_t limit_ = 0;
    uint64_t nextFreeUs_ = 0;  // when the bytes counted so far are paid for
    uint32_t readoutStartTick_ = 0;
    uint64_t readoutBytes_ = 0;
};
