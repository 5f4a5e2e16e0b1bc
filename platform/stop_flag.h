#pragma once

#include <atomic>

// Lets long work on one thread end early when another thread asks: the work
// looks at raised() between steps. A default flag is never raised.
class StopFlag {
  public:
    StopFlag() = default;
    explicit StopFlag(const std::atomic<bool>& raised) : raised_(&raised) {}

    bool raised() const { return raised_ != nullptr && raised_->load(); }
    // False for a flag that can never be raised: the work may block then.
    bool canBeRaised() const { return raised_ != nullptr; }

  private:
    const std::atomic<bool>* raised_ = nullptr;
};
