#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/status_line.h"
#include "updater/update_progress.h"

// The run's progress as text, for runs without a window: one status line
// redrawn in place on a terminal, or plain lines where a script or log
// collects the output and cursor movements would be noise.
class TerminalProgress {
  public:
    enum class Style { kRedrawnLine, kPlainLines };
    using Writer = std::function<void(const std::string&)>;

    TerminalProgress(Style style, size_t width, Writer write)
        : style_(style), width_(width), write_(std::move(write)) {}

    // Redrawn at every change; plain lines only at a new file, a new quarter
    // of one, or a new retry. The engine's readout of its fetches
    // (UpdateThread::fetchStatus), when it names an item, is shown instead of
    // the file's number: the item, its bytes, the rate and any retry.
    void show(const UpdateProgress& progress, const TransferStatus& fetch = {});
    // A fetch failed and waits before attempt nextAttempt of attempts.
    void showRetry(const std::string& item, uint32_t nextAttempt, uint32_t attempts,
                   const std::string& cause, uint32_t pauseMs);
    // The last line: what the run came to.
    void finish(const std::string& outcome);

  private:
    void write(const TransferStatus& status);

    Style style_;
    size_t width_;
    Writer write_;
    bool drawn_ = false;
    bool shown_ = false;
    uint64_t lastStep_ = 0;
    std::string lastRetry_;  // the item and attempt of the last retry shown
};
