#include "engine/update_thread.h"

#include <algorithm>
#include <chrono>

#include "base/deployment_settings.h"
#include "engine/archive_extraction.h"
#include "engine/channel_config.h"
#include "engine/update_fetcher.h"
#include "platform/disk_space.h"

namespace {

constexpr int32_t kManifestTimeoutMs = 5000;
constexpr uint32_t kManifestAttempts = 10;
constexpr int32_t kItemTimeoutMs = 10000;
constexpr uint32_t kItemAttempts = 999;

bool endsWithSeparator(const std::string& text) {
    return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

}  // namespace

UpdateThread::UpdateThread()
    : extractorPath_(defaultExtractorPath()),
      manifestAttempts_(kManifestAttempts),
      itemAttempts_(kItemAttempts),
      manifestTimeoutMs_(kManifestTimeoutMs),
      itemTimeoutMs_(kItemTimeoutMs) {
    const DeploymentSettings settings = loadDeploymentSettings();
    publisherKey_ = settings.publisherKey;
    requireSignedMetadata_ = settings.requireSignedMetadata;
    verifyFiles_ = settings.verifyFiles;
    writableSpace_ = &platform::writableDiskBytes;
    manifestHttp_.setBodyLimit(kMaxChannelDocumentBytes);
    setParallelFetches(settings.parallelFetches);
}

UpdateThread::~UpdateThread() {
    stop();
}

void UpdateThread::setLocalRoot(const std::string& folder) {
    localRoot_ = folder;
    if (!endsWithSeparator(localRoot_)) {
        localRoot_ += '/';
    }
}

// The scheme, when named, stays with the host.
void UpdateThread::setServer(const std::string& server) {
    const size_t scheme = server.find("://");
    const size_t slash = server.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    host_ = server.substr(0, slash);
    serverPath_ = slash == std::string::npos ? std::string(1, '/') : server.substr(slash);
    if (!endsWithSeparator(serverPath_)) {
        serverPath_ += '/';
    }
}

void UpdateThread::setVersionFile(const std::string& name) {
    versionFile_ = name;
}

void UpdateThread::setParallelFetches(uint32_t count) {
    count = std::clamp<uint32_t>(count, 1, DeploymentSettings::kMaxParallelFetches);
    fetchers_.clear();
    for (uint32_t i = 0; i < count; ++i) {
        fetchers_.push_back(std::make_unique<Fetcher>(*this));
        if (retrySleep_) {
            fetchers_.back()->http.setRetrySleepForTesting(retrySleep_);
        }
    }
}

void UpdateThread::setRetrySleepForTesting(const std::function<void(uint32_t)>& sleep) {
    retrySleep_ = sleep;
    for (auto& fetcher : fetchers_) {
        fetcher->http.setRetrySleepForTesting(sleep);
    }
    manifestHttp_.setRetrySleepForTesting(sleep);
}

std::string UpdateThread::fetchFailureText() const {
    const std::string manifestCause = manifestHttp_.lastFailureText();
    if (!manifestCause.empty()) {
        return manifestCause;
    }
    std::lock_guard<std::mutex> lock(failureMutex_);
    return itemFailureText_;
}

TransferStatus UpdateThread::fetchStatus() const {
    TransferStatus status = activity_.status();
    const int32_t rate = transfers_.readout().kibPerSecond;
    status.bytesPerSecond = rate > 0 ? static_cast<uint64_t>(rate) * 1024 : 0;
    return status;
}

void UpdateThread::setWindow(platform::PostTarget* window) {
    window_ = window;
}

void UpdateThread::start() {
    for (auto& fetcher : fetchers_) {
        fetcher->http.clearAbort();
    }
    manifestHttp_.clearAbort();
    ThreadIf::start();
}

void UpdateThread::stop() {
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        ThreadIf::stop();
    }
    stopSignal_.notify_all();
    manifestHttp_.abort();
    for (auto& fetcher : fetchers_) {
        fetcher->http.abort();
    }
    joinThread();
}

bool UpdateThread::waitForStop(uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(stopMutex_);
    return stopSignal_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                [this] { return stopRequested.load(); });
}
