#pragma once

#include <functional>
#include <string>

#include "base/thread_if.h"
#include "engine/update_thread.h"
#include "net/vhttp.h"
#include "platform/window_post.h"

// Fetches the channel configuration and starts the engine on the version it
// names, on a thread of its own so the window shows meanwhile. After
// starting the engine it touches nothing.
class ConfigWorker : public ThreadIf {
  public:
    enum class Outcome {
        kEngineStarted,
        kNotFetched,
        kUnusable,
        // Where signed metadata is required (engine/channel_signature.h):
        kUnsigned,
        kReplayed,
        kExpired,
    };
    // Told on the worker's thread, unless the worker was stopped.
    using OnEnd = std::function<void(Outcome)>;

    struct Settings {
        std::string contentServerHost;
        std::string updaterFolder;
        platform::PostTarget* window = nullptr;
        OnEnd onEnd;
        std::string publisherKey;
        bool requireSignedMetadata = false;
        // Hears the fetch's failed attempts; may be null.
        IHttpCallback* retries = nullptr;
        // A private certificate authority HTTPS servers may lead to; may be empty.
        std::string caFile{};
    };

    explicit ConfigWorker(UpdateThread& engine) : engine_(engine) {}
    ~ConfigWorker() override { stop(); }

    void start(Settings settings);
    // Breaks off the fetch and waits for the worker; it starts no engine
    // afterwards.
    void stop() override;

    // Once onEnd was told: why the fetch failed (empty when it did not),
    // and the version the engine was started on.
    std::string fetchFailureText() const { return http_.lastFailureText(); }
    const std::string& versionId() const { return versionId_; }

  protected:
    void thread() override;

  private:
    Outcome fetchAndStart();

    UpdateThread& engine_;
    VHttp http_;
    Settings settings_;
    std::string versionId_;
};
