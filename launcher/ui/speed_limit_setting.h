#pragma once

#include <cstdint>

// The process-wide download speed limit in KiB/s, 0 for none, 200 at start.
// The settings dialog and the exit prompt write it; the download controller
// reads it when the main window hears CONTROL_MSG 0.
class SpeedLimitSetting {
  public:
    static constexpr uint32_t kInitialKB = 200;

    virtual ~SpeedLimitSetting() = default;
    virtual uint32_t speedLimitKB() const = 0;
    virtual void setSpeedLimitKB(uint32_t kb) = 0;
};

// The limit as a plain value, for the launcher's lifetime.
class HeldSpeedLimit : public SpeedLimitSetting {
  public:
    uint32_t speedLimitKB() const override { return kb_; }
    void setSpeedLimitKB(uint32_t kb) override { kb_ = kb; }

  private:
    uint32_t kb_ = kInitialKB;
};
