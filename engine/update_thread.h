#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/deployment_settings.h"
#include "base/ini_file.h"
#include "base/thread_if.h"
#include "engine/chunk_delivery.h"
#include "engine/fetch_activity.h"
#include "engine/file_item.h"
#include "engine/file_state_cache.h"
#include "engine/item_installer.h"
#include "engine/item_staging.h"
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
// before the first is moved into place, several at once. Every fetched item
// streams to a file of its own in the engine's working folder inside the
// root, so memory does not grow with an item or a version, and the final
// move is a rename. The local record is deleted before that last writing
// starts and written again after it, so a run that dies in between leaves
// every item to be checked again. What a run that did not end cleanly
// fetched stays in the working folder for the next run (item_staging.h).
// Where the version has a chunk index, a changed item the install mostly
// holds already is put together from chunks instead (chunk_delivery.h).
//
// An unchanged file is confirmed without reading it: beside the record, a
// file-state cache (file_state_cache.h) keeps what the engine found when it
// last read each file, and a file whose facts are still those is taken to
// hold the same bytes. Before the first item is fetched, the run works out
// the most disk space it can take and fails at once when the root's file
// system has less.
//
// Two engines never work on one folder at once, in one process or in two:
// the second waits for the first at a lock named after the local record.
//
// The owner configures the engine before start() and leaves it alone while
// it runs; stop() may come from any thread at any time.
class UpdateThread : public ThreadIf {
  public:
    UpdateThread();
    ~UpdateThread() override;

    // The folder to update; a separator is added when missing.
    void setLocalRoot(const std::string& folder);
    // "host[:port]/path/of/the/version/folder/", after "https://" for HTTPS
    // (without a scheme, plain HTTP).
    void setServer(const std::string& server);
    // The manifest on the server and the local record: "s3ver.dat" unless set.
    void setVersionFile(const std::string& name);
    void setWindow(platform::PostTarget* window);
    // Variant sets are the launcher's: elsewhere "verdata" is ignored.
    void setVariantSupport(VariantSupport support) { variants_ = support; }
    // The public key that delivered plug-ins must be signed with; the
    // deployment settings' publisher key unless set.
    void setPublisherKey(const std::string& path) { publisherKey_ = path; }
    // Attempts of every fetch, instead of the program's own counts; an
    // archive then gets these attempts too, instead of being fetched until
    // it arrives or the run is stopped.
    void setAttempts(uint32_t attempts) {
        manifestAttempts_ = attempts;
        itemAttempts_ = attempts;
        archiveFetchesUntilStopped_ = false;
    }
    // Milliseconds a fetch may wait for the server, instead of the program's
    // own time-outs.
    void setTimeout(int32_t milliseconds) {
        manifestTimeoutMs_ = milliseconds;
        itemTimeoutMs_ = milliseconds;
    }
    // A delivered file that leaves its place once installed: a new updater,
    // say, which is moved over the running one. While the file is missing,
    // the file at standInPath counts in its place when its MD5 is the
    // recorded item's check, so it is not fetched on every run.
    void setStandIn(const std::string& fileName, const std::string& standInPath) {
        standInName_ = fileName;
        standInPath_ = standInPath;
    }
    // How many items the last phase fetches at once, each on a connection of
    // its own; 1 fetches them one after another. The deployment settings'
    // parallel_fetches unless set.
    void setParallelFetches(uint32_t count);
    // Manifests need the publisher's signature; the deployment settings'
    // require_signed_metadata unless set.
    void setRequireSignedMetadata(bool required) { requireSignedMetadata_ = required; }
    // Every file whose check sum decides is read and hashed, whatever the
    // file-state cache says; the deployment settings' verify_files unless set.
    void setVerifyFiles(bool verify) { verifyFiles_ = verify; }
    // The items of the last manifest fetched (and, where required, verified);
    // read once the run has ended. A run that found its version settled
    // reads them only where signed metadata is required.
    const std::vector<FileItem>& manifestItems() const { return remoteItems_; }
    void setExtractorPathForTesting(const std::string& path) { extractorPath_ = path; }
    // Replaces the HTTP clients' pauses between attempts, and the attempts
    // each item gets, so tests of failing servers run fast.
    void setRetrySleepForTesting(const std::function<void(uint32_t)>& sleep);
    void setItemAttemptsForTesting(uint32_t attempts) { itemAttempts_ = attempts; }
    // Stands in for the bytes the root's file system has left for this user.
    void setWritableSpaceForTesting(
        const std::function<std::optional<uint64_t>(const std::string&)>& space) {
        writableSpace_ = space;
    }

    // Starts a run on a new thread.
    void start();
    // Breaks off the transfers in progress and waits until the worker has
    // ended. Also ends a wait for another engine's lock on the folder.
    void stop() override;

    // The user's text of the last failure; read it after a failure message.
    std::string errorText() const { return errorText_.get(); }
    // What kept the fetch that failed the run from arriving; read it with
    // the text.
    FetchFault fetchFault() const { return errorText_.fault(); }
    // Why the last failed fetch failed, in English and naming the server
    // (see VHttp::lastFailureText); empty when no fetch failed. Read it
    // after the run has ended.
    std::string fetchFailureText() const;

    // Pause, speed limit and rate readout of every item transfer at once:
    // the launcher pauses the download and limits its rate here, and the
    // readout is the sum over all connections. Any thread.
    TransferPacer& transfers() { return transfers_; }
    // What the item fetches are doing, for a status line: the oldest item in
    // flight, its bytes, the rate of all transfers together, and the attempt
    // and its reason while one is retried. Any thread.
    TransferStatus fetchStatus() const;

  protected:
    void thread() override;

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
    // the item for good, or twice sent bytes that cannot be it. kNotStored:
    // the working folder took no more bytes.
    enum class Fetch { kFetched, kFailed, kRefused, kNotStored };
    // One connection of the item fetches (update_fetcher.h).
    class Fetcher;
    // The last phase's shared progress through its queue.
    struct LastPhase;

    // The run from the folder's lock to the record (update_run.cpp).
    void work(const std::string& recordPath);
    bool lockFolder(platform::FileLock& lock, const std::string& recordPath);
    // The manifest and whether it may be trusted (update_manifest.cpp).
    // fetchManifest gives the manifest's text, once its signature was checked
    // where one is required; nothing, and the failure reported, when there is
    // none.
    RefPtr<MemStream> fetchManifest();
    bool readManifest(const MemStream& text);
    bool sparesProtectedPlaces(const Run& run);
    // The settled road (update_settled.cpp).
    std::string settlementKey(const MemStream& manifest) const;
    // Whether the run ends as settled with key, one of the cache's.
    bool endSettled(const MemStream& manifest, const std::string& key);
    void settleIfInPlace(const Run& run, const std::string& key);
    // Which items to fetch (update_decision.cpp).
    bool plan(Run& run);
    bool bindsEveryQueuedBody(const Run& run);
    int64_t queueFetches(Run& run, size_t from, size_t to);
    bool isStoodInFor(const FileItem& remote, const FileItem* local) const;
    bool chooseVariantOf(FileItem& item);
    bool loadVariantTable(const std::string& verdata);
    // Whether they fit on the disk (update_disk_space.cpp).
    bool fitsOnDisk(const Run& run);
    uint64_t spaceNeeded(const Run& run) const;
    // Putting them in place, stage by stage (update_install.cpp).
    bool installLoadingPicture(Run& run);
    bool installArchives(Run& run);
    bool installArchive(Run& run, FileItem& item);
    bool installRemaining(Run& run);
    // Fetching them into the working folder (update_fetch.cpp).
    bool fetchRemaining(Run& run);
    void fetchQueued(Run& run, LastPhase& phase, Fetcher& fetcher);
    bool reportFetchFailure(const Run& run, Fetch fetched);
    static FetchFault faultOf(const VHttp& http);
    Fetch fetchItem(FileItem& item, size_t index, Fetcher& fetcher);
    Fetch fetchStaged(FileItem& item, ItemStaging& staging, VHttp& http);
    Fetch fetchArchive(FileItem& item);
    void noteItemFailure(const FileItem& item, const std::string& cause);
    std::vector<VHttp*> itemConnections();
    // Or putting them together from chunks (update_chunk_assembly.cpp).
    bool prepareChunks(const Run& run);
    bool fetchChunkIndex(std::optional<std::vector<ItemChunks>>& index);
    void addInstalledChunks(ChunkSources& sources) const;
    bool assembleFromChunks(FileItem& item);
    void saveInstalledIndex() const;
    std::string installedIndexPath() const;
    // What the next run starts from (update_record.cpp).
    void record(FileItem item);
    void saveFileStates(const Run& run);
    void writeRecord(const Run& run);

    UpdateReporter reporter() { return UpdateReporter(window_, errorText_); }
    // Waits up to milliseconds; returns early, true, once stop() was called.
    bool waitForStop(uint32_t milliseconds);

    // The state of a run: the engine's thread alone touches it while the run
    // goes on, and the owner only before start() or after stop().
    std::vector<FileItem> localItems_;
    std::unordered_map<std::string, size_t> localIndex_;  // first local item of each name
    FileStateCache fileStates_;
    std::vector<FileItem> remoteItems_;
    std::string localRoot_;
    std::string workFolder_;  // of the run, ending with a separator
    std::string host_;
    std::string serverPath_;
    std::string versionFile_ = "s3ver.dat";
    TransferPacer transfers_;
    FetchActivity activity_;
    // Fetcher 0 also fetches the picture and the archives.
    std::vector<std::unique_ptr<Fetcher>> fetchers_;
    // Of the run's version, when it has a chunk index; read by every fetcher.
    std::unique_ptr<ChunkDelivery> chunks_;
    std::function<void(uint32_t)> retrySleep_;
    VHttp manifestHttp_;
    platform::PostTarget* window_ = nullptr;
    VariantSupport variants_ = VariantSupport::kOff;
    IniFile variantTable_;
    bool variantTableLoaded_ = false;
    uint32_t selectorValue_ = 0;
    std::string publisherKey_;
    bool requireSignedMetadata_;
    bool verifyFiles_;
    std::function<std::optional<uint64_t>(const std::string&)> writableSpace_;
    std::string extractorPath_;
    std::string standInName_;
    std::string standInPath_;
    uint32_t manifestAttempts_;
    uint32_t itemAttempts_;
    int32_t manifestTimeoutMs_;
    int32_t itemTimeoutMs_;
    bool archiveFetchesUntilStopped_ = true;

    ErrorText errorText_;
    mutable std::mutex failureMutex_;
    std::string itemFailureText_;  // guarded by failureMutex_

    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
};
