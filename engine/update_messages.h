#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/window_post.h"

// The engine's one message to its window. wParam says what happened:
constexpr uint32_t UPDATE_MSG = platform::kUserMessageBase + 1;

enum UpdateCode : uintptr_t {
    kUpdateDone = 0,            // every item installed and recorded
    kUpdateFailed = 1,          // lParam: a FailureStage; the reason is in errorText
    kUpdateItem = 2,            // lParam: n * 65536 + i, item i of the n of the last phase
    kUpdatePercent = 3,         // lParam: 0..100 of the transfer in progress
    kUpdateLoadingPicture = 4,  // the loading picture is current
    kUpdateTotalKB = 6,         // lParam: sum of the sizes of all manifest items
    kUpdatePresentKB = 7,       // lParam: size already present
};

enum FailureStage : intptr_t {
    kFailedLater = 0,
    kManifestNotFetched = 1,
    kNotAManifest = 2,
    // Where signed metadata is required (channel_signature.h):
    kMetadataUnsigned = 3,  // no valid signature
    kMetadataReplayed = 4,  // older than metadata accepted before
    kMetadataExpired = 5,
    // The root's file system has less room than the run may need; nothing
    // was fetched or changed, and errorText names both figures.
    kDiskTooSmall = 6,
};

inline bool isMetadataRefusal(intptr_t stage) {
    return stage >= kMetadataUnsigned && stage <= kMetadataExpired;
}

// What kept the fetch that failed a run from arriving, so that a window can
// word the failure its own way; kNone when no fetch failed the run.
enum class FetchFault {
    kNone,
    kUnanswered,  // the server could not be reached, or failed on every attempt
    kRefused,     // the server refused the file for good: not there, or bytes that cannot be it
    kNotStored,   // the disk took no more bytes
};

// The user's text of the last failure and the fault of its fetch: written by
// the engine's thread, read by the window's thread when the failure message
// arrives.
class ErrorText {
  public:
    void set(const std::string& text, FetchFault fault = FetchFault::kNone) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = text;
        fault_ = fault;
    }
    std::string get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    FetchFault fault() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return fault_;
    }

  private:
    mutable std::mutex mutex_;
    std::string text_;
    FetchFault fault_ = FetchFault::kNone;
};

// Posts UPDATE_MSG to the window given, or nowhere when there is none.
// Callable from any thread.
class UpdateReporter {
  public:
    UpdateReporter(platform::PostTarget* window, ErrorText& errorText)
        : window_(window), errorText_(&errorText) {}

    void post(UpdateCode code, intptr_t lParam) const {
        if (window_) {
            window_->post(UPDATE_MSG, code, lParam);
        }
    }
    // The window's counts are 32-bit KiB.
    void postKilobytes(UpdateCode code, int64_t bytes) const {
        post(code, static_cast<intptr_t>(static_cast<uint32_t>(bytes / 1024)));
    }
    // The text is in place before the message leaves, so the window finds
    // it when the message arrives.
    void fail(const std::string& text, FailureStage stage,
              FetchFault fault = FetchFault::kNone) const {
        errorText_->set(text, fault);
        post(kUpdateFailed, stage);
    }

  private:
    platform::PostTarget* window_;
    ErrorText* errorText_;
};
