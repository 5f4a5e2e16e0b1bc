/*
 * Finds out which package version the content server publishes and points the update engine at it.
 * The configuration is requested with many retries, while a callback on the HTTP client checks the
 * clock at each retry pause and aborts once the wait would grow too long. The caller's URL base
 * and the engine change only after a version id has been read, so a failure leaves both as they
 * were.
 */
#include "launcher/download/server_version.h"

#include <chrono>

#include "base/log.h"
#include "engine/channel_config.h"

namespace {

constexpr int32_t kAttemptTimeoutMs = 10000;
constexpr uint32_t kAttempts = 999;

uint64_t steadyMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Ends the attempts once the next one would start too late.
class WaitLimit : public IHttpCallback {
  public:
    // Keeps a reference to nowMs, so that function must outlive this object; the wait counts from
    // construction.
    WaitLimit(VHttp& http, const std::function<uint64_t()>& nowMs)
        : http_(http), nowMs_(nowMs), startMs_(nowMs()) {}

    void onProgress(int32_t) override {}
    void onRetryPause(uint32_t, uint32_t, const std::string&, uint32_t pauseMs) override {
        // The coming pause counts too: 15000 ms gone plus a pause of 5000 makes exactly 20000 and
        // goes on, a pause of 5001 aborts.
        if (nowMs_() - startMs_ + pauseMs > kServerVersionWaitMs) {
            reached_ = true;
            http_.abort();
        }
    }

    bool reached() const { return reached_; }

  private:
    VHttp& http_;
    const std::function<uint64_t()>& nowMs_;
    uint64_t startMs_;
    bool reached_ = false;
};

}  // namespace

bool fetchServerVersion(VHttp& http, const std::string& contentServerHost, UpdateThread& engine,
                        std::string& versionUrlBase) {
    return fetchServerVersionForTesting(http, contentServerHost, engine, versionUrlBase, steadyMs);
}

bool fetchServerVersionForTesting(VHttp& http, const std::string& contentServerHost,
                                  UpdateThread& engine, std::string& versionUrlBase,
                                  const std::function<uint64_t()>& nowMs) {
    http.setBodyLimit(kMaxChannelDocumentBytes);
    WaitLimit limit(http, nowMs);
    http.callback = &limit;
    RefPtr<MemStream> body = http.requestDocument(contentServerHost, kFullClientConfigPath,
                                                  kAttemptTimeoutMs, kAttempts);
    // limit is a local, so the client must not keep its address after this function returns.
    http.callback = nullptr;
    if (limit.reached()) {
        // The abort request would otherwise still stand at the next fetch on the same client.
        http.clearAbort();
        logError(RES, "Content server did not answer within %u ms", kServerVersionWaitMs);
    }
    if (!body) {
        logError(RES, "Get config file err");
        return false;
    }
    std::string versionId;
    if (!readChannelVersion(body->data(), body->size(), versionId)) {
        return false;
    }
    versionUrlBase = contentServerHost + kFullClientFolder + versionId;
    engine.setServer(versionUrlBase);
    engine.setVersionFile(kFullClientManifest);
    log(MAIN, INFO, "Now Server Version:%s", versionId.c_str());
    return true;
}
