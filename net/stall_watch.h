#pragma once

#include <cstdint>

// A body that arrives slower than a floor rate for a span of time is taken
// as stalled, as a peer that stops sending without closing leaves a read
// waiting for its whole time-out again and again.
struct StallRule {
    uint32_t bytesPerSecond = 1024;  // 0: never stalled
    uint32_t spanMs = 30000;
};

// Watches one body against a StallRule: a span starts with the body, and
// again whenever the span's quota (rate times span) has arrived; a span that
// ends short of its quota is a stall. Ticks are tickCount() readings.
class StallWatch {
  public:
    StallWatch(StallRule rule, uint32_t now);

    // Time we held the body back ourselves (a pause, a speed limit) is not
    // the peer's: a fresh span starts at now.
    void restart(uint32_t now);
    void onReceived(uint32_t n, uint32_t now);
    bool stalled(uint32_t now) const;
    // How long a wait for the peer may last before the span runs out, capped
    // at timeoutMs (negative: no cap).
    int32_t waitMs(int32_t timeoutMs, uint32_t now) const;

  private:
    uint64_t quota() const;

    StallRule rule_;
    uint32_t spanStart_;
    uint64_t spanBytes_ = 0;
};
