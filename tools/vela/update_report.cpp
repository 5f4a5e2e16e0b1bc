/*
 * Turns engine messages and transfer states into progress text and a closing summary. onMessage
 * keeps the counters and flags, and both it and onStatus write through progress_ in the form the
 * style asks for. finish belongs before other output, as a redrawn line is still open until then.
 */
#include "tools/vela/update_report.h"

#include "engine/update_messages.h"

void UpdateReport::onMessage(uintptr_t code, intptr_t value) {
    switch (code) {
        case kUpdateDone:
            done_ = true;
            break;
        case kUpdateFailed:
            failed_ = true;
            failureStage_ = static_cast<int32_t>(value);
            break;
        case kUpdateItem:
            ++filesFetched_;
            // The low 16 bits hold the file's number and the rest the total: 786435 is 12 * 65536
            // + 3 and reads "file 3 of 12".
            status_.item =
                "file " + std::to_string(value % 65536) + " of " + std::to_string(value / 65536);
            status_.percent = 0;
            show(true);
            break;
        case kUpdatePercent:
            status_.percent = static_cast<int32_t>(value);
            show(false);
            break;
        case kUpdateTotalKB:
            totalBytes_ = static_cast<uint64_t>(value) * 1024;
            break;
        case kUpdatePresentKB:
            // The first report is what was there before the run; each
            // later one stands for an archive that was fetched.
            if (presentKnown_) {
                ++filesFetched_;
            } else {
                presentBytes_ = static_cast<uint64_t>(value) * 1024;
                presentKnown_ = true;
            }
            break;
    }
}

void UpdateReport::onStatus(const TransferStatus& status) {
    if (status.item.empty() || style_ == Style::kQuiet) {
        return;
    }
    if (style_ == Style::kRedrawn) {
        status_ = status;
        show(false);
        return;
    }
    // The same attempt may be reported many times, so item and attempt together decide whether a
    // retry line is new.
    const std::string retry = status.item + " " + std::to_string(status.attempt);
    if (!status.retryCause.empty() && retry != retryShown_) {
        retryShown_ = retry;
        progress_(plainLine(formatStatusLine(status, width_)));
    }
}

void UpdateReport::show(bool newFile) {
    if (style_ == Style::kRedrawn) {
        progress_(redrawnLine(formatStatusLine(status_, width_)));
        drawn_ = true;
    } else if (style_ == Style::kPlain && newFile) {
        progress_(plainLine(formatStatusLine(status_, width_)));
    }
}

void UpdateReport::finish() {
    if (drawn_) {
        progress_("\n");
        drawn_ = false;
    }
}

std::string UpdateReport::summary() const {
    std::string text =
        std::to_string(filesFetched_) + (filesFetched_ == 1 ? " file" : " files") + " fetched";
    if (totalBytes_ != 0) {
        // With 12288 KiB in total and 10752 KiB present, 1536 KiB were fetched. The comparison
        // keeps the unsigned subtraction from wrapping when more is present than the total.
        const uint64_t fetched = totalBytes_ > presentBytes_ ? totalBytes_ - presentBytes_ : 0;
        text += " (" + formatByteCount(fetched) + " of " + formatByteCount(totalBytes_) + ")";
    }
    return text;
}
