/*
 * Runs one update from the command line: options are checked and merged with the deployment
 * settings, then the engine is configured, started and followed until its thread has ended. The
 * engine posts into a locked queue; the command's thread takes the messages out, feeds them to the
 * report and polls the engine's status in between. The CA file, proxy, log hook and engine setters
 * are all in place before start(). The exit status rests on what the report made of the messages,
 * not on the thread's end alone.
 */
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/deployment_settings.h"
#include "base/log.h"
#include "engine/update_thread.h"
#include "net/http_url.h"
#include "net/proxy_choice.h"
#include "net/tls_client.h"
#include "platform/files.h"
#include "platform/publisher_key.h"
#include "platform/terminal.h"
#include "platform/window_post.h"
#include "tools/vela/args.h"
#include "tools/vela/commands.h"
#include "tools/vela/update_report.h"

namespace {

const char kName[] = "update";
// How often the status line shows the engine's readout.
constexpr std::chrono::milliseconds kStatusInterval{250};

// Stands in for the window: the engine posts here from its thread, and the
// command's own thread takes the messages in order.
class MessageQueue : public platform::PostTarget {
  public:
    struct Message {
        uintptr_t code;
        intptr_t value;
    };

    // Messages other than UPDATE_MSG are dropped, so next() hands out update messages only. The
    // lock is released before the notification, so the woken thread need not wait for it.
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

    // Waits up to timeoutMs for a message and returns nothing if none came. The predicate is
    // tested before sleeping and after each wakeup, so a message already queued comes back at once
    // even with a timeout of 0, and a spurious wakeup yields no message.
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

void writeProgress(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// --quiet wins over the terminal check; redrawing is chosen only where standard error, which
// carries the progress, is a terminal.
UpdateReport::Style reportStyle(const Args& args) {
    if (args.has("quiet")) {
        return UpdateReport::Style::kQuiet;
    }
    return platform::standardErrorIsTerminal() ? UpdateReport::Style::kRedrawn
                                               : UpdateReport::Style::kPlain;
}

// The engine's own texts are for players; an operator needs the cause.
std::string failureMessage(const UpdateReport& report, const UpdateThread& engine,
                           const std::string& manifestUrl) {
    const std::string cause = engine.fetchFailureText();
    switch (report.failureStage()) {
        case kManifestNotFetched:
            return "cannot fetch " + manifestUrl + ": " + (cause.empty() ? "no body" : cause);
        case kNotAManifest:
            return manifestUrl + " is not a version manifest";
        case kDiskTooSmall:
            return engine.errorText();
    }
    if (isMetadataRefusal(report.failureStage())) {
        return manifestUrl + ": the channel's signed metadata was refused: " + engine.errorText();
    }
    return "update failed: " + (cause.empty() ? engine.errorText() : cause);
}

}  // namespace

int runUpdate(const std::vector<std::string>& arguments) {
    Args args;
    long long attempts = 0;
    long long parallel = 0;
    long long timeoutMs = 0;
    if (!args.parse(arguments, {{"root", true},
                                {"server", true},
                                {"manifest", true},
                                {"variants", false},
                                {"key", true},
                                {"ca-file", true},
                                {"proxy", true},
                                {"signed-metadata", false},
                                {"verify", false},
                                {"attempts", true},
                                {"parallel", true},
                                {"timeout", true},
                                {"quiet", false, false, 'q'},
                                {"verbose", false, false, 'v'}}) ||
        !args.integer("attempts", 5, attempts) ||
        !args.integer("parallel", DeploymentSettings::kDefaultParallelFetches, parallel) ||
        !args.integer("timeout", 10000, timeoutMs)) {
        return usageError(kName, args.error());
    }
    if (args.value("root").empty() || args.value("server").empty() || !args.positional().empty()) {
        return usageError(kName, "needs --root DIR and --server [https://]HOST[:PORT]/PATH");
    }
    if (attempts < 1 || attempts > 999) {
        return usageError(kName, "option --attempts must lie between 1 and 999");
    }
    if (parallel < 1 || parallel > DeploymentSettings::kMaxParallelFetches) {
        return usageError(kName, "option --parallel must lie between 1 and " +
                                     std::to_string(DeploymentSettings::kMaxParallelFetches));
    }
    // Bounded by int32_t because setTimeout() receives the value through a cast to that type;
    // 2147483648 would no longer fit and is refused here.
    if (timeoutMs < 1 || timeoutMs > std::numeric_limits<int32_t>::max()) {
        return usageError(kName, "option --timeout must lie between 1 and " +
                                     std::to_string(std::numeric_limits<int32_t>::max()));
    }
    // Checked before anything is fetched: a run that cannot end well
    // should not leave half a folder behind. Through the platform, which takes
    // every name on every system.
    const std::string root = args.value("root");
    if (!platform::isDirectory(root)) {
        return fail(kName, root + ": no such folder (create it first)");
    }
    const DeploymentSettings settings = loadDeploymentSettings();
    const std::string key = args.value("key", settings.publisherKey);
    if (!key.empty()) {
        const std::string problem = platform::publisherKeyProblem(key);
        if (!problem.empty()) {
            return fail(kName, key + ": " + problem);
        }
    }
    const std::string caFile = args.value("ca-file", settings.caFile);
    if (!caFile.empty() && !platform::fileSizeOf(caFile)) {
        return fail(kName, caFile + ": no such certificate file");
    }
    trustCaFile(caFile);
    const std::string proxy = args.value("proxy", settings.proxy);
    if (!proxySettingProblem(proxy).empty()) {
        return usageError(kName, "option --proxy: " + proxySettingProblem(proxy));
    }
    useProxySetting(proxy);
    if (args.has("verbose")) {
        setLogHook(&printLogLine);
    }
    const std::string manifest = args.value("manifest", "s3ver.dat");
    const std::string server = args.value("server");
    // For messages only; the engine gets the server and the manifest name separately. The server
    // was checked above not to be empty, so back() is valid. A slash is added only where it is
    // missing: a server ending in /v1 gets one before s3ver.dat, one ending in /v1/ does not.
    const std::string manifestUrl =
        parseOrigin(server).url() + (server.back() == '/' ? "" : "/") + manifest;
    // Declared before the engine and so destroyed after it: the engine is given a pointer to this
    // queue and posts to it from its thread.
    MessageQueue window;
    UpdateThread engine;
    engine.setLocalRoot(root);
    engine.setServer(server);
    engine.setVersionFile(manifest);
    engine.setWindow(&window);
    engine.setVariantSupport(args.has("variants") ? VariantSupport::kOn : VariantSupport::kOff);
    engine.setPublisherKey(key);
    // The switch can only add strictness: with the setting on, leaving out the option does not
    // turn it off. The same holds for --verify below.
    engine.setRequireSignedMetadata(args.has("signed-metadata") || settings.requireSignedMetadata);
    engine.setVerifyFiles(args.has("verify") || settings.verifyFiles);
    engine.setAttempts(static_cast<uint32_t>(attempts));
    engine.setTimeout(static_cast<int32_t>(timeoutMs));
    // Without the option the setter is not called, so the default given to parallel above serves
    // only the range check.
    if (args.has("parallel")) {
        engine.setParallelFetches(static_cast<uint32_t>(parallel));
    }
    engine.start();

    UpdateReport report(reportStyle(args), platform::standardErrorColumns(), &writeProgress);
    auto nextStatus = std::chrono::steady_clock::now();
    for (;;) {
        // Read before the queue, not after: a message posted just before the thread ended is then
        // still found by next() below. The other way round, one could arrive between the empty
        // queue and this check and be lost. Once ended is true, each pass takes one waiting
        // message without delay, and the loop leaves when none is left.
        const bool ended = !engine.isRunning();
        // After its last message the engine only has to end, which posts
        // nothing: a long wait would then be the run's last 10 ms.
        const int waitMs = ended ? 0 : (report.done() || report.failed()) ? 1 : 10;
        std::optional<MessageQueue::Message> message = window.next(waitMs);
        if (message) {
            report.onMessage(message->code, message->value);
        } else if (ended) {
            break;
        }
        if (std::chrono::steady_clock::now() >= nextStatus) {
            report.onStatus(engine.fetchStatus());
            // Stepped from the due time rather than from now, so small delays do not add up: a
            // status shown at 257 ms is followed by one due at 500 ms, not 507.
            nextStatus += kStatusInterval;
        }
    }
    engine.stop();
    report.finish();
    // Asked before done(), so a run that reported both counts as failed.
    if (report.failed()) {
        fail(kName, failureMessage(report, engine, manifestUrl));
        // A refused signature has a status of its own, so that a script can
        // tell an attack or a stale channel from a network failure.
        return isMetadataRefusal(report.failureStage()) ? report.failureStage() : kExitFailure;
    }
    // The thread ended with neither success nor failure reported, which must not pass for an
    // update that worked.
    if (!report.done()) {
        return fail(kName, "the update ended without finishing");
    }
    std::printf("%s is up to date with %s: %s\n", root.c_str(), server.c_str(),
                report.summary().c_str());
    return 0;
}
