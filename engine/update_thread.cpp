#include "engine/update_thread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "base/deployment_settings.h"
#include "base/log.h"
#include "base/md5.h"
#include "base/paths.h"
#include "base/status_line.h"
#include "base/text.h"
#include "base/vfile.h"
#include "engine/archive_extraction.h"
#include "engine/archive_unpacking.h"
#include "engine/channel_config.h"
#include "engine/channel_signature.h"
#include "engine/item_contents.h"
#include "engine/local_record.h"
#include "engine/protected_places.h"
#include "engine/user_texts.h"
#include "engine/variant_table.h"
#include "engine/version_decision.h"
#include "engine/windows_names.h"
#include "net/http_failure.h"
#include "platform/disk_space.h"
#include "platform/files.h"

namespace {

constexpr int32_t kManifestTimeoutMs = 5000;
constexpr uint32_t kManifestAttempts = 10;
constexpr int32_t kItemTimeoutMs = 10000;
constexpr uint32_t kItemAttempts = 999;
// Bytes that do not match the manifest are fetched once more: a cache on the
// way may hold a stale copy.
constexpr int kFetchesOfWrongContents = 2;

// Unless the owner sets the attempts, an archive is fetched until it arrives;
// the pauses keep a failing server from being hammered while staying short
// enough not to be noticed.
constexpr uint32_t kFirstRetryPauseMs = 100;
constexpr uint32_t kLongestRetryPauseMs = 3200;
constexpr uint32_t kLockPollMs = 20;

constexpr char kArchiveValue[] = "1";

bool endsWithSeparator(const std::string& text) {
    return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

void removeFile(const std::string& path) {
    platform::removeEntry(path);
}

intptr_t kilobytes(int64_t bytes) {
    return static_cast<intptr_t>(static_cast<uint32_t>(bytes / 1024));
}

}  // namespace

// One connection of the item fetches: its own HTTP client, paced with all
// the others, and the queue position of the item it works on, which its
// progress and retries are reported for.
class UpdateThread::Fetcher final : public IHttpCallback {
  public:
    explicit Fetcher(UpdateThread& engine) : engine_(engine) {
        http.callback = this;
        http.setPacer(&engine.transfers_);
        http.speedTracking = true;
    }

    // The percentage shown is the oldest item's, so it never jumps between
    // items that happen to be fetched together.
    void onProgress(int32_t percentage) override {
        if (engine_.activity_.oldest() == index) {
            engine_.reporter().post(kUpdatePercent, percentage);
        }
    }
    void onRetryPause(uint32_t nextAttempt, uint32_t attempts, const std::string& cause,
                      uint32_t pauseMs) override {
        engine_.activity_.retrying(index, nextAttempt, attempts, cause, pauseMs);
    }

    VHttp http;
    size_t index = 0;  // written and read on the fetcher's own thread

  private:
    UpdateThread& engine_;
};

struct UpdateThread::LastPhase {
    std::mutex mutex;
    size_t next = 0;               // the queue position the next item starts at
    std::optional<Fetch> failure;  // the first failure, which ends the phase
};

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

std::vector<VHttp*> UpdateThread::itemConnections() {
    std::vector<VHttp*> connections;
    for (auto& fetcher : fetchers_) {
        connections.push_back(&fetcher->http);
    }
    return connections;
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

void UpdateThread::thread() {
    makeDirs(localRoot_);
    std::string recordPath = localRoot_ + versionFile_;
    normalizeSeparators(recordPath, true);
    platform::FileLock folderLock;
    if (lockFolder(folderLock, recordPath)) {
        work(recordPath);
    }
}

// A folder where no lock file can be made is updated without one, as a
// system that cannot create the named lock would.
bool UpdateThread::lockFolder(platform::FileLock& lock, const std::string& recordPath) {
    const std::string lockPath = recordPath + ".lock";
    if (platform::entryKind(lockPath) == platform::EntryKind::kLink) {
        removeFile(lockPath);
    }
    if (!lock.open(lockPath)) {
        return true;
    }
    while (!lock.tryLock()) {
        if (waitForStop(kLockPollMs)) {
            return false;
        }
    }
    return true;
}

void UpdateThread::work(const std::string& recordPath) {
    remoteItems_.clear();
    // Neither the record nor the file-state cache depends on the manifest,
    // and each takes about as long to read as the manifest takes to fetch,
    // so another thread reads them in the meantime. While the files of a
    // settled cache all hold, the record is read only if the manifest turns
    // out to be another than a settled one.
    FileStateCache::Stored stored;
    std::vector<std::string> heldKeys;
    FileStateCache states;
    std::vector<FileItem> localItems;
    const auto readForDeciding = [&] {
        states = FileStateCache::parse(stored.bytes, stored.canonicalRoot, stored.writtenNs);
        localItems = readLocalRecord(recordPath);
    };
    std::thread stateReader([&] {
        stored = FileStateCache::read(recordPath + FileStateCache::kSuffix, localRoot_);
        if (!verifyFiles_) {
            heldKeys = FileStateCache::settledKeysIfEveryFileHolds(stored, localRoot_);
        }
        if (heldKeys.empty()) {
            readForDeciding();
        }
    });
    const RefPtr<MemStream> manifest = fetchManifest();
    const std::string key = manifest ? settlementKey(*manifest) : std::string();
    stateReader.join();
    if (!manifest) {
        return;
    }
    if (!heldKeys.empty()) {
        if (std::count(heldKeys.begin(), heldKeys.end(), key) != 0 && endSettled(*manifest, key)) {
            return;
        }
        readForDeciding();
    }
    if (!readManifest(*manifest)) {
        return;
    }
    fileStates_ = std::move(states);
    localItems_ = std::move(localItems);
    localIndex_.clear();
    for (size_t i = 0; i < localItems_.size(); ++i) {
        localIndex_.emplace(localItems_[i].name, i);
    }
    Run run{recordPath,
            {},
            ItemInstaller(localRoot_, publisherKey_, reporter()),
            reporter(),
            ProtectedPlaces(localRoot_, versionFile_, publisherKey_)};
    if (!sparesProtectedPlaces(run)) {
        return;
    }
    // A working folder from before means that run did not end cleanly; if
    // it was killed while it replaced a file, its temporary is still there.
    if (platform::entryKind(localRoot_ + ProtectedPlaces::kWorkFolder) ==
        platform::EntryKind::kDirectory) {
        removeLeftoverTemporaries(localRoot_);
    }
    workFolder_ = engineWorkFolder(localRoot_);
    // What a run that did not end cleanly staged stays for the next one.
    const bool planned = plan(run) && !stopRequested && bindsEveryQueuedBody(run);
    // Saved before anything is replaced, so a run that dies later still
    // spares the next one the reading.
    saveFileStates(run);
    if (planned && fitsOnDisk(run) && installLoadingPicture(run) && installArchives(run) &&
        installRemaining(run)) {
        saveInstalledIndex();
        platform::removeTree(localRoot_ + ProtectedPlaces::kWorkFolder);
        settleIfInPlace(run, key);
    }
    saveFileStates(run);
}

// The cache is a shortcut: when it cannot be written, the next run reads
// the files again, which is no failure.
void UpdateThread::saveFileStates(const Run& run) {
    if (fileStates_.changed() && !fileStates_.save(run.recordPath + FileStateCache::kSuffix)) {
        log(RES, ERR, "File states %s%s not written", run.recordPath.c_str(),
            FileStateCache::kSuffix);
    }
}

// Refused before the first fetch, a run that cannot fit leaves the folder as
// it was instead of filling the disk and failing half-way.
bool UpdateThread::fitsOnDisk(const Run& run) {
    const uint64_t needed = spaceNeeded(run);
    const std::optional<uint64_t> writable =
        needed == 0 ? std::nullopt : writableSpace_(localRoot_);
    if (!writable || needed <= *writable) {
        return true;
    }
    std::string folder = localRoot_;
    if (folder.size() > 1) {
        folder.pop_back();
    }
    const std::string text = "needs " + formatByteCount(needed) + " free on " + folder + ", " +
                             formatByteCount(*writable) + " available";
    log(RES, ERR, "Disk too small: %s", text.c_str());
    run.reporter.fail(text, kDiskTooSmall);
    return false;
}

// The last phase holds every fetched item in the working folder before the
// first replaces its file, so the run's peak is every queued item staged
// whole, plus the delivered bytes of the packed items in flight, which are
// kept until each is complete. The files put in place are the staged ones,
// renamed, and free what they replace. What an earlier run left staged is
// already on the disk. An archive counts its own size: what it unpacks is
// known only once it has arrived.
uint64_t UpdateThread::spaceNeeded(const Run& run) const {
    uint64_t staged = 0;
    std::vector<uint64_t> bodies;
    for (const FileItem& item : run.queue) {
        const std::optional<uint64_t> size = statedSize(item);
        staged += size.value_or(0);
        if (size && item.unzip.empty()) {
            bodies.push_back(bodyLimitOf(item));
        }
    }
    const size_t inFlight = std::min(bodies.size(), fetchers_.size());
    std::partial_sort(bodies.begin(), bodies.begin() + static_cast<ptrdiff_t>(inFlight),
                      bodies.end(), std::greater<uint64_t>());
    for (size_t i = 0; i < inFlight; ++i) {
        staged += bodies[i];
    }
    uint64_t leftOver = 0;
    for (const std::string& name :
         platform::folderEntries(workFolder_).value_or(std::vector<std::string>{})) {
        leftOver += platform::fileSizeOf(workFolder_ + name).value_or(0);
    }
    return staged > leftOver ? staged - leftOver : 0;
}

RefPtr<MemStream> UpdateThread::fetchManifest() {
    const std::string path = serverPath_ + versionFile_;
    RefPtr<MemStream> text =
        manifestHttp_.request(host_, path, manifestTimeoutMs_, manifestAttempts_, 0, -1);
    if (!text) {
        log(RES, ERR, "Get config file err _serverIp:%s _configFile:%s", host_.c_str(),
            path.c_str());
        reporter().fail(user_text::kManifestNotFetched, kManifestNotFetched);
        return nullptr;
    }
    if (requireSignedMetadata_) {
        const MetadataCheck check =
            acceptChannelMetadata(manifestHttp_, host_, path, text->data(), text->size(),
                                  localRoot_, publisherKey_, SerialRecord::kRecordWhenAccepted);
        if (check != MetadataCheck::kAccepted) {
            reporter().fail(metadataRefusalText(check), metadataFailureStage(check));
            return nullptr;
        }
    }
    return text;
}

bool UpdateThread::readManifest(const MemStream& text) {
    if (!startsLikeManifest(text.data(), text.size()) ||
        !parseManifest(text.data(), text.size(), variants_, remoteItems_)) {
        log(RES, ERR, "Get config file err2 _serverIp:%s _configFile:%s", host_.c_str(),
            (serverPath_ + versionFile_).c_str());
        reporter().fail(user_text::kNotAManifest, kNotAManifest);
        return false;
    }
    for (const std::string& name : dropRepeatedNames(remoteItems_)) {
        log(RES, WARN, "Item %s is named again in the manifest; the first is kept", name.c_str());
    }
    return true;
}

// A manifest that would let an item replace the deployment's own files is
// not trusted with anything. An item whose place Windows would read as
// another file, a stream or a device can never be installed as named: the
// run fails on it before anything is fetched.
bool UpdateThread::sparesProtectedPlaces(const Run& run) {
    for (const FileItem& item : remoteItems_) {
        const std::string place = item.path + "/" + localFileName(item);
        if (const char* fault = windowsNameFault(place)) {
            noteItemFailure(item, targetPath(std::string(), item) + " " + fault);
            run.reporter.fail(user_text::kFetchFailed, kFailedLater);
            return false;
        }
        if (const char* reason = run.places.reasonFor(place)) {
            log(RES, ERR, "Refused item %s: %s would replace %s", item.name.c_str(),
                comparablePath(place).c_str(), reason);
            run.reporter.fail(user_text::kNotAManifest, kNotAManifest);
            return false;
        }
    }
    return true;
}

bool UpdateThread::plan(Run& run) {
    int64_t total = 0;
    int64_t queued = 0;
    // Items are decided in stretches that end before an item with variants:
    // choosing its variant may fetch and log, and must still come after
    // every earlier item was decided and logged.
    size_t decided = 0;
    for (size_t i = 0; i < remoteItems_.size(); ++i) {
        FileItem& remote = remoteItems_[i];
        total += static_cast<int64_t>(statedSize(remote).value_or(0));
        if (!remote.verdata.empty()) {
            queued += queueFetches(run, decided, i);
            decided = i;
            if (!chooseVariantOf(remote)) {
                return false;
            }
        }
    }
    queued += queueFetches(run, decided, remoteItems_.size());
    if (!run.queue.empty()) {
        if (total != 0) {
            run.reporter.post(kUpdateTotalKB, kilobytes(total));
        }
        if (queued != 0) {
            run.reporter.post(kUpdatePresentKB, kilobytes(total - queued));
        }
    }
    return true;
}

// Signed metadata vouches for an item's bytes through the digests the
// manifest gives; an item with none (an archive from an older publisher)
// could be anything the server likes.
bool UpdateThread::bindsEveryQueuedBody(const Run& run) {
    if (!requireSignedMetadata_) {
        return true;
    }
    for (const FileItem& item : run.queue) {
        if (item.check.empty() && item.sha256.empty()) {
            log(RES, ERR, "Refused item %s: the signed manifest gives no digest of its bytes",
                item.name.c_str());
            run.reporter.fail(metadataRefusalText(MetadataCheck::kUnsigned),
                              metadataFailureStage(MetadataCheck::kUnsigned));
            return false;
        }
    }
    return true;
}

// Queues the manifest's items from .. to - 1 that have to be fetched, and
// returns their stated size.
int64_t UpdateThread::queueFetches(Run& run, size_t from, size_t to) {
    std::vector<ItemAndRecord> items;
    for (size_t i = from; i < to; ++i) {
        auto local = localIndex_.find(remoteItems_[i].name);
        items.push_back(
            {&remoteItems_[i], local == localIndex_.end() ? nullptr : &localItems_[local->second]});
    }
    const std::vector<bool> fetch = needsFetchEach(
        items, localRoot_, fileStates_,
        verifyFiles_ ? FileReading::kReadEvery : FileReading::kTrustCache, StopFlag(stopRequested));
    int64_t queued = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (fetch[i] && !isStoodInFor(*items[i].remote, items[i].local)) {
            run.queue.push_back(*items[i].remote);
            queued += static_cast<int64_t>(statedSize(*items[i].remote).value_or(0));
        }
    }
    return queued;
}

bool UpdateThread::isStoodInFor(const FileItem& remote, const FileItem* local) const {
    std::string fileName = localFileName(remote);
    std::string standIn = standInName_;
    toLowerInPlace(fileName);
    toLowerInPlace(standIn);
    return local && !standIn.empty() && fileName == standIn && !remote.check.empty() &&
           remote.version <= local->version && !fileExists(targetPath(localRoot_, remote)) &&
           md5OfFile(standInPath_) == remote.check;
}

bool UpdateThread::chooseVariantOf(FileItem& item) {
    if (!variantTableLoaded_ && !loadVariantTable(item.verdata)) {
        return false;
    }
    if (!chooseVariant(variantTable_, selectorValue_, item)) {
        log(RES, ERR, "Get ver amount err: %s", item.name.c_str());
        reporter().fail(user_text::kFetchFailed, kFailedLater);
        return false;
    }
    return true;
}

// The first variant set met names the one table of the run.
bool UpdateThread::loadVariantTable(const std::string& verdata) {
    const std::string path = variantFolder(verdata) + "config.ini";
    RefPtr<MemStream> text =
        manifestHttp_.request(host_, path, manifestTimeoutMs_, manifestAttempts_, 0, -1);
    if (!text) {
        log(RES, ERR, "Get ver file err _serverIp:%s file:%s", host_.c_str(), path.c_str());
        reporter().fail(user_text::kFetchFailed, kFailedLater);
        return false;
    }
    VariantSelector selector = variantSelector();
    if (!selector) {
        log(RES, ERR, "Get func err!");
        reporter().fail(user_text::kFetchFailed, kFailedLater);
        return false;
    }
    variantTableLoaded_ = true;
    selectorValue_ = static_cast<uint32_t>(selector());
    variantTable_.parse(text.get());
    return true;
}

bool UpdateThread::installLoadingPicture(Run& run) {
    auto picture = std::find_if(run.queue.begin(), run.queue.end(), [](const FileItem& item) {
        return item.name == kLoadingPictureName;
    });
    if (picture == run.queue.end()) {
        run.reporter.post(kUpdateLoadingPicture, 0);
        return true;
    }
    if (stopRequested) {
        return false;
    }
    const Fetch fetched = fetchItem(*picture, 0, *fetchers_.front());
    if (fetched != Fetch::kFetched) {
        return reportFetchFailure(run, fetched);
    }
    if (run.installer.install(*picture)) {
        record(*picture);
    }
    run.queue.erase(picture);
    return true;
}

bool UpdateThread::installArchives(Run& run) {
    std::vector<FileItem> others;
    for (FileItem& item : run.queue) {
        if (item.unzip != kArchiveValue) {
            others.push_back(std::move(item));
        } else if (!installArchive(run, item)) {
            return false;
        }
    }
    run.queue = std::move(others);
    return true;
}

// The archive streams to the engine's working folder, never to a place of
// its own in the root, and is unpacked from there.
bool UpdateThread::installArchive(Run& run, FileItem& item) {
    const Fetch fetched = fetchArchive(item);
    if (fetched == Fetch::kRefused) {
        run.reporter.fail(user_text::kFetchFailed, kFailedLater);
        writeRecord(run);
        return true;
    }
    if (fetched != Fetch::kFetched) {
        // Fetched until stopped, there is nothing to report.
        return (archiveFetchesUntilStopped_ && fetched == Fetch::kFailed) ||
               reportFetchFailure(run, fetched);
    }
    run.reporter.post(kUpdatePresentKB, kilobytes(statedSize(item).value_or(0)));
    ArchiveUnpacker unpacker(extractorPath_, localRoot_, run.places, StopFlag(stopRequested));
    if (unpacker.unpack(item.staged, item.name)) {
        record(item);
    } else {
        run.reporter.fail(user_text::kUnpack, kFailedLater);
    }
    removeFile(item.staged);
    writeRecord(run);
    return true;
}

// Transient failures are tried again until they pass or the run is stopped,
// or only within the attempts the owner set; an archive that cannot be what
// the manifest says is given up at once. A part fetched before a failure is
// continued, not fetched again.
UpdateThread::Fetch UpdateThread::fetchArchive(FileItem& item) {
    uint32_t pause = kFirstRetryPauseMs;
    while (!stopRequested) {
        const Fetch fetched = fetchItem(item, 0, *fetchers_.front());
        if (fetched != Fetch::kFailed || !archiveFetchesUntilStopped_) {
            return fetched;
        }
        if (waitForStop(pause)) {
            break;
        }
        pause = std::min(pause * 2, kLongestRetryPauseMs);
    }
    return Fetch::kFailed;
}

bool UpdateThread::installRemaining(Run& run) {
    if (!fetchRemaining(run)) {
        return false;
    }
    const size_t count = run.queue.size();
    if (count > 0) {
        removeFile(run.recordPath);
    }
    // A failure still records what is in place, so the next run fetches only
    // what is missing.
    for (FileItem& item : run.queue) {
        if (!run.installer.install(item)) {
            writeRecord(run);
            return false;
        }
        record(std::move(item));
    }
    if (count > 0) {
        writeRecord(run);
    }
    run.reporter.post(kUpdateDone, 0);
    return true;
}

// Every fetcher takes the next item of the queue until it is empty or an
// item failed; each item is announced as it starts, in queue order.
bool UpdateThread::fetchRemaining(Run& run) {
    if (!prepareChunks(run)) {
        return false;
    }
    LastPhase phase;
    const size_t helpers = std::min(fetchers_.size(), run.queue.size());
    std::vector<std::thread> threads;
    for (size_t i = 1; i < helpers; ++i) {
        threads.emplace_back([this, &run, &phase, i] { fetchQueued(run, phase, *fetchers_[i]); });
    }
    fetchQueued(run, phase, *fetchers_.front());
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (phase.failure) {
        return reportFetchFailure(run, *phase.failure);
    }
    return !stopRequested;
}

void UpdateThread::fetchQueued(Run& run, LastPhase& phase, Fetcher& fetcher) {
    const size_t count = run.queue.size();
    for (;;) {
        size_t index;
        {
            std::lock_guard<std::mutex> lock(phase.mutex);
            if (phase.failure || phase.next == count) {
                return;
            }
            index = phase.next++;
            run.reporter.post(kUpdateItem, static_cast<intptr_t>(count * 65536 + index + 1));
        }
        if (stopRequested) {
            return;
        }
        const Fetch fetched = fetchItem(run.queue[index], index, fetcher);
        if (fetched != Fetch::kFetched) {
            std::lock_guard<std::mutex> lock(phase.mutex);
            if (!phase.failure) {
                phase.failure = fetched;
            }
            return;
        }
    }
}

bool UpdateThread::reportFetchFailure(const Run& run, Fetch fetched) {
    run.reporter.fail(fetched == Fetch::kNotStored ? user_text::kWrite : user_text::kFetchFailed,
                      kFailedLater);
    return false;
}

UpdateThread::Fetch UpdateThread::fetchItem(FileItem& item, size_t index, Fetcher& fetcher) {
    if (chunks_ && assembleFromChunks(item)) {
        return Fetch::kFetched;
    }
    ItemStaging staging(item, workFolder_, fetcher.http, StopFlag(stopRequested));
    fetcher.index = index;
    activity_.begin(index, item.file);
    staging.onProgress([this, index](uint64_t bytes, std::optional<uint64_t> total) {
        activity_.progress(index, bytes, total);
    });
    const Fetch fetched =
        staging.complete() ? Fetch::kFetched : fetchStaged(item, staging, fetcher.http);
    activity_.end(index);
    if (fetched == Fetch::kFetched) {
        item.staged = staging.contentsPath();
    }
    return fetched;
}

// A failed fetch is logged here; the caller decides what it means. The
// server is held to the item's bound before the first byte, and what arrives
// must unpack to the size and MD5 the manifest gives. A part an earlier run
// left is continued while the server still sends the same body; when it no
// longer does, the item starts over.
UpdateThread::Fetch UpdateThread::fetchStaged(FileItem& item, ItemStaging& staging, VHttp& http) {
    const std::string path = item.verdata.empty() ? serverPath_ + item.file : variantFilePath(item);
    const uint64_t limit = bodyLimitOf(item);
    for (int fetches = 0; fetches < kFetchesOfWrongContents;) {
        const uint64_t from = std::min(staging.resumeFrom(), limit);
        http.ifRange = from > 0 ? staging.validator() : std::string();
        http.setBodyLimit(limit - from);
        if (!http.requestInto(staging, host_, path, itemTimeoutMs_, itemAttempts_, from, -1)) {
            if (staging.writeError() != 0) {
                noteItemFailure(item, std::strerror(staging.writeError()));
                return Fetch::kNotStored;
            }
            if (from > 0 && !stopRequested && http.lastFailure() == HttpFailure::kPermanent) {
                staging.discard();
                continue;
            }
            log(MAIN, ERR, "install file item %s err", item.name.c_str());
            noteItemFailure(item, http.lastFailureText());
            return http.lastFailure() == HttpFailure::kPermanent ? Fetch::kRefused : Fetch::kFailed;
        }
        switch (staging.finish()) {
            case ContentsCheck::kGood:
                return Fetch::kFetched;
            case ContentsCheck::kNotStored:
                noteItemFailure(item, std::strerror(staging.writeError()));
                return Fetch::kNotStored;
            default:
                staging.discard();
                ++fetches;
        }
    }
    log(MAIN, ERR, "install file item %s err", item.name.c_str());
    return Fetch::kRefused;
}

void UpdateThread::noteItemFailure(const FileItem& item, const std::string& cause) {
    log(MAIN, ERR, "Item %s: %s", item.name.c_str(), cause.c_str());
    std::lock_guard<std::mutex> lock(failureMutex_);
    itemFailureText_ = item.file + ": " + cause;
}

// What the cache knew of the file it replaced no longer holds. The new file
// is not vouched for at once: it was put in place too close to any look at
// it, so the next run reads it once.
void UpdateThread::record(FileItem item) {
    item.staged.clear();
    fileStates_.forget(targetPath(std::string(), item));
    auto found = localIndex_.find(item.name);
    if (found != localIndex_.end()) {
        localItems_[found->second] = std::move(item);
        return;
    }
    localIndex_.emplace(item.name, localItems_.size());
    localItems_.push_back(std::move(item));
}

void UpdateThread::writeRecord(const Run& run) {
    switch (writeLocalRecord(run.recordPath, localItems_)) {
        case RecordWrite::kWritten:
            return;
        case RecordWrite::kCannotOpen:
            run.reporter.fail(user_text::kRecordNotOpened, kFailedLater);
            return;
        case RecordWrite::kNotWritten:
            run.reporter.fail(user_text::kRecordNotWritten, kFailedLater);
            return;
    }
}
