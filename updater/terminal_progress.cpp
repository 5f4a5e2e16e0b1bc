#include "updater/terminal_progress.h"

namespace {

uint64_t lineStep(const UpdateProgress& progress) {
    return static_cast<uint64_t>(progress.fileIndex) * 8 + progress.filePercent / 25;
}

}  // namespace

void TerminalProgress::show(const UpdateProgress& progress, const TransferStatus& fetch) {
    if (!progress.started()) {
        return;
    }
    // A plain line also for each new retry, so a log shows what was waited for.
    const std::string retry =
        fetch.retryCause.empty() ? std::string() : fetch.item + " " + std::to_string(fetch.attempt);
    const bool newRetry = !retry.empty() && retry != lastRetry_;
    lastRetry_ = retry;
    if (style_ == Style::kRedrawnLine || !shown_ || lineStep(progress) != lastStep_ || newRetry) {
        // Plain lines follow the messages alone, so a log reads the same
        // however the transfers happened to overlap; the readout adds its
        // retries.
        TransferStatus status =
            style_ == Style::kRedrawnLine || newRetry ? fetch : TransferStatus{};
        if (status.item.empty()) {
            status.item = "file " + std::to_string(progress.fileIndex) + " of " +
                          std::to_string(progress.fileCount);
        }
        if (status.bytesTotal == 0) {
            status.percent = static_cast<int32_t>(progress.filePercent);
        }
        write(status);
    }
    shown_ = true;
    lastStep_ = lineStep(progress);
}

void TerminalProgress::showRetry(const std::string& item, uint32_t nextAttempt, uint32_t attempts,
                                 const std::string& cause, uint32_t pauseMs) {
    TransferStatus status;
    status.item = item;
    status.retryCause = cause;
    status.attempt = nextAttempt;
    status.attempts = attempts;
    status.retryInMs = pauseMs;
    write(status);
}

void TerminalProgress::finish(const std::string& outcome) {
    write_((drawn_ ? "\n" : "") + outcome + "\n");
    drawn_ = false;
}

void TerminalProgress::write(const TransferStatus& status) {
    const std::string line = formatStatusLine(status, width_);
    if (style_ == Style::kRedrawnLine) {
        write_(redrawnLine(line));
        drawn_ = true;
    } else {
        write_(plainLine(line));
    }
}
