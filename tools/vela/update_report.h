#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/status_line.h"

// What `vela update` tells its operator about the engine's messages:
// progress on standard error (one line redrawn in place on a terminal,
// a line per file otherwise, nothing when quiet) and the end in one line.
class UpdateReport {
  public:
    enum class Style { kRedrawn, kPlain, kQuiet };
    using Writer = std::function<void(const std::string&)>;

    UpdateReport(Style style, size_t width, Writer progress)
        : style_(style), width_(width), progress_(std::move(progress)) {}

    // One engine message (see engine/update_messages.h).
    void onMessage(uintptr_t code, intptr_t value);
    // What the engine's fetches are doing now (UpdateThread::fetchStatus):
    // redrawn as it is on a terminal; otherwise a line for each retry.
    void onStatus(const TransferStatus& status);
    // Ends the redrawn line so the next output starts on a line of its own.
    void finish();

    bool done() const { return done_; }
    bool failed() const { return failed_; }
    int32_t failureStage() const { return failureStage_; }
    // "3 files fetched (1.5 MiB of 12.0 MiB)": archives and other items.
    std::string summary() const;

  private:
    void show(bool newFile);

    Style style_;
    size_t width_;
    Writer progress_;
    TransferStatus status_;
    uint32_t filesFetched_ = 0;
    std::string retryShown_;  // the item and attempt of the last retry line
    uint64_t totalBytes_ = 0;
    uint64_t presentBytes_ = 0;
    bool presentKnown_ = false;
    bool drawn_ = false;
    bool done_ = false;
    bool failed_ = false;
    int32_t failureStage_ = 0;
};
