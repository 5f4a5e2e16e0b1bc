#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/deployment_settings.h"
#include "base/log.h"
#include "engine/update_thread.h"
#include "platform/window_post.h"
#include "tools/vela/args.h"
#include "tools/vela/commands.h"

namespace {

const char kName[] = "update";

// Stands in for the window: the engine posts here from its thread, and the
// command's own thread takes the messages in order.
class MessageQueue : public platform::PostTarget {
  public:
    struct Message {
        uintptr_t code;
        intptr_t value;
    };

    void post(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message != UPDATE_MSG) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back({wParam, lParam});
        }
        arrived_.notify_one();
    }

    std::optional<Message> next(int timeoutMs) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this] { return !messages_.empty(); })) {
            return std::nullopt;
        }
        Message message = messages_.front();
        messages_.pop_front();
        return message;
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Message> messages_;
};

void printLogLine(int32_t category, int32_t level, const char* text) {
    std::fprintf(stderr, "%s(%s): %s\n", logCategoryName(category), logLevelName(level), text);
}

struct Outcome {
    bool done = false;
    bool failed = false;
    // A refused signature has a status of its own, so that a script can tell
    // an attack or a stale channel from a network failure.
    int failureStatus = 1;
};

void report(const MessageQueue::Message& message, const UpdateThread& engine, Outcome& outcome) {
    switch (message.code) {
        case kUpdateDone:
            std::printf("done\n");
            outcome.done = true;
            break;
        case kUpdateFailed:
            std::fprintf(stderr, "vela %s: failed (stage %ld): %s\n", kName,
                         static_cast<long>(message.value), engine.errorText().c_str());
            outcome.failed = true;
            if (message.value >= kMetadataUnsigned) {
                outcome.failureStatus = static_cast<int>(message.value);
            }
            break;
        case kUpdateItem:
            std::printf("item %ld of %ld\n", static_cast<long>(message.value % 65536),
                        static_cast<long>(message.value / 65536));
            break;
        case kUpdatePercent:
            std::printf("  %ld%% of the current file\n", static_cast<long>(message.value));
            break;
        case kUpdateLoadingPicture:
            std::printf("loading picture is current\n");
            break;
        case kUpdateTotalKB:
            std::printf("total size: %ld KB\n", static_cast<long>(message.value));
            break;
        case kUpdatePresentKB:
            std::printf("present: %ld KB\n", static_cast<long>(message.value));
            break;
    }
    std::fflush(stdout);
}

}  // namespace

int runUpdate(const std::vector<std::string>& arguments) {
    Args args;
    if (!args.parse(arguments, {{"root", true},
                                {"server", true},
                                {"manifest", true},
                                {"variants", false},
                                {"key", true},
                                {"signed-metadata", false},
                                {"verbose", false, false, 'v'}})) {
        return fail(kName, args.error());
    }
    // An empty root would make every item's place a path from the
    // file-system root.
    if (args.value("root").empty() || !args.has("server") || !args.positional().empty()) {
        return fail(kName, "needs --root DIR and --server HOST[:PORT]/PATH");
    }
    if (args.has("verbose")) {
        setLogHook(&printLogLine);
    }
    MessageQueue window;
    UpdateThread engine;
    engine.setLocalRoot(args.value("root"));
    engine.setServer(args.value("server"));
    engine.setVersionFile(args.value("manifest", "s3ver.dat"));
    engine.setWindow(&window);
    engine.setVariantSupport(args.has("variants") ? VariantSupport::kOn : VariantSupport::kOff);
    const DeploymentSettings settings = loadDeploymentSettings();
    engine.setPublisherKey(args.value("key", settings.publisherKey));
    engine.setRequireSignedMetadata(args.has("signed-metadata") || settings.requireSignedMetadata);
    engine.start();

    Outcome outcome;
    for (;;) {
        const bool ended = !engine.isRunning();
        std::optional<MessageQueue::Message> message = window.next(ended ? 0 : 10);
        if (message) {
            report(*message, engine, outcome);
        } else if (ended) {
            break;
        }
    }
    engine.stop();
    if (outcome.failed) {
        return outcome.failureStatus;
    }
    if (!outcome.done) {
        return fail(kName, "the update ended without finishing");
    }
    return 0;
}
