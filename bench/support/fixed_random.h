#pragma once

#include <cstdint>

// A fixed xorshift generator, so every machine measures the same data.
class FixedRandom {
  public:
    uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }

  private:
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
};
