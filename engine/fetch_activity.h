#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "base/status_line.h"

// What the engine's item fetches are doing, for a person watching them: the
// oldest item in flight, how far it got, and while one of its attempts
// failed, why and when the next one comes. The fetching threads write; any
// thread reads.
class FetchActivity {
  public:
    // Item index of the run's queue, named as the status line shows it.
    void begin(size_t index, const std::string& name);
    void progress(size_t index, uint64_t bytes, std::optional<uint64_t> total);
    void retrying(size_t index, uint32_t nextAttempt, uint32_t attempts, const std::string& cause,
                  uint32_t pauseMs);
    void end(size_t index);

    // The oldest item in flight, nothing when none is.
    std::optional<size_t> oldest() const;
    // The oldest item's status, its rate left 0; an empty item when none.
    TransferStatus status() const;

  private:
    mutable std::mutex mutex_;
    std::map<size_t, TransferStatus> inFlight_;
};
