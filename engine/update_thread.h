#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/deployment_settings.h"
#include "base/ini_file.h"
#include "base/thread_if.h"
#include "engine/file_item.h"
#include "engine/item_installer.h"
#include "engine/manifest.h"
#include "engine/protected_places.h"
#include "engine/update_messages.h"
#include "net/transfer_pacer.h"
#include "net/vhttp.h"
#include "platform/file_lock.h"

// The update engine: a worker that brings one local folder up to the version
// manifest on the content server. It fetches the manifest, compares it with
// the local version record, fetches what is missing, out of date or damaged,
// installs it, records it and reports each step to its window by posting
// UPDATE_MSG (see update_messages.h).
//
// Order of work: the loading picture first, then the archives one at a time
// (fetched, extracted, recorded), then every other changed file, all fetched
// and staged in the engine's working folder inside the root before the first
// is moved into place. The local record is deleted
// before that last writing starts and written again after it, so a run that
// dies in between leaves every item to be checked again.
//
// Two engines never work on one folder at once, in one process or in two:
// the second waits for the first at a lock named after the local record.
//
// The owner configures the engine before start() and leaves it alone while
// it runs; stop() may come from any thread at any time.
class UpdateThread : public ThreadIf, public IHttpCallback {
  public:
    UpdateThread();
    ~UpdateThread() override;

    // The folder to update; a separator is added when missing.
    void setLocalRoot(const std::string& folder);
    // "host[:port]/path/of/the/version/folder/"
    void setServer(const std::string& server);
    // The manifest on the server and the local record: "s3ver.dat" unless set.
    void setVersionFile(const std::string& name);
    void setWindow(platform::PostTarget* window);
    // Variant sets are the launcher's: elsewhere "verdata" is ignored.
    void setVariantSupport(VariantSupport support) { variants_ = support; }
    // The public key that delivered plug-ins must be signed with; the
    // deployment settings' publisher key unless set.
    void setPublisherKey(const std::string& path) { publisherKey_ = path; }
    // Attempts of every fetch, instead of the program's own counts.
    void setAttempts(uint32_t attempts) {
        manifestAttempts_ = attempts;
        itemAttempts_ = attempts;
    }
    // Manifests need the publisher's signature; the deployment settings'
    // require_signed_metadata unless set.
    void setRequireSignedMetadata(bool required) { requireSignedMetadata_ = required; }
    // The items of the last manifest fetched (and, where required, verified);
    // read once the run has ended.
    const std::vector<FileItem>& manifestItems() const { return remoteItems_; }
    void setExtractorPathForTesting(const std::string& path) { extractorPath_ = path; }
    // Replaces the HTTP clients' pauses between attempts, and the attempts
    // each item gets, so tests of failing servers run fast.
    void setRetrySleepForTesting(const std::function<void(uint32_t)>& sleep) {
        itemHttp_.setRetrySleepForTesting(sleep);
        manifestHttp_.setRetrySleepForTesting(sleep);
    }
    void setItemAttemptsForTesting(uint32_t attempts) { itemAttempts_ = attempts; }

    // Starts a run on a new thread.
    void start();
    // Breaks off the transfers in progress and waits until the worker has
    // ended. Also ends a wait for another engine's lock on the folder.
    void stop() override;

    // The user's text of the last failure; read it after a failure message.
    std::string errorText() const { return errorText_.get(); }
    // Why the last failed fetch failed, in English and naming the server
    // (see VHttp::lastFailureText); empty when no fetch failed. Read it
    // after the run has ended.
    std::string fetchFailureText() const;

    // Pause, speed limit and rate readout of every item transfer at once:
    // the launcher pauses the download and limits its rate here, and the
    // readout is the sum over all connections. Any thread.
    TransferPacer& transfers() { return transfers_; }

  protected:
    void thread() override;
    void onProgress(int32_t percentage) override;

  private:
    // What one run works through: its queue and where its record lives.
    struct Run {
        std::string recordPath;
        std::vector<FileItem> queue;
        ItemInstaller installer;
        UpdateReporter reporter;
        ProtectedPlaces places;
    };
    // kFailed may pass on another try; kRefused will not: the server refused
    // the item for good, or twice sent bytes that cannot be it.
    enum class Fetch { kFetched, kFailed, kRefused };

    void work(const std::string& recordPath);
    bool fetchManifest();
    bool sparesProtectedPlaces(const Run& run);
    bool plan(Run& run);
    bool chooseVariantOf(FileItem& item);
    bool loadVariantTable(const std::string& verdata);
    bool installLoadingPicture(Run& run);
    bool installArchives(Run& run);
    bool installArchive(Run& run, FileItem& item);
    void installRemaining(Run& run);
    Fetch fetchItem(FileItem& item);
    bool stage(const Run& run, FileItem& item, size_t index);
    Fetch fetchArchiveUntilStopped(FileItem& item);
    void record(FileItem item);
    void writeRecord(const Run& run);
    bool lockFolder(platform::FileLock& lock, const std::string& recordPath);
    UpdateReporter reporter() { return UpdateReporter(window_, errorText_); }
    // Waits up to milliseconds; returns early, true, once stop() was called.
    bool waitForStop(uint32_t milliseconds);

    // The state of a run: the engine's thread alone touches it while the run
    // goes on, and the owner only before start() or after stop().
    std::vector<FileItem> localItems_;
    std::unordered_map<std::string, size_t> localIndex_;  // first local item of each name
    std::vector<FileItem> remoteItems_;
    std::string localRoot_;
    std::string host_;
    std::string serverPath_;
    std::string versionFile_ = "s3ver.dat";
    TransferPacer transfers_;
    VHttp itemHttp_;
    VHttp manifestHttp_;
    platform::PostTarget* window_ = nullptr;
    VariantSupport variants_ = VariantSupport::kOff;
    IniFile variantTable_;
    bool variantTableLoaded_ = false;
    uint32_t selectorValue_ = 0;
    std::string publisherKey_;
    bool requireSignedMetadata_ = loadDeploymentSettings().requireSignedMetadata;
    std::string extractorPath_;
    uint32_t manifestAttempts_;
    uint32_t itemAttempts_;

    ErrorText errorText_;

    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
};
