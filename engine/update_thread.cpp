#include "engine/update_thread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/deployment_settings.h"
#include "base/log.h"
#include "base/paths.h"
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
#include "net/http_failure.h"
#include "platform/files.h"

namespace {

constexpr int32_t kManifestTimeoutMs = 5000;
constexpr uint32_t kManifestAttempts = 10;
constexpr int32_t kItemTimeoutMs = 10000;
constexpr uint32_t kItemAttempts = 999;
// Bytes that do not match the manifest are fetched once more: a cache on the
// way may hold a stale copy.
constexpr int kFetchesOfWrongContents = 2;

// An archive is fetched until it arrives; the pauses keep a failing server
// from being hammered while staying short enough not to be noticed.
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

UpdateThread::UpdateThread()
    : publisherKey_(loadDeploymentSettings().publisherKey),
      extractorPath_(defaultExtractorPath()),
      manifestAttempts_(kManifestAttempts),
      itemAttempts_(kItemAttempts) {
    itemHttp_.callback = this;
    itemHttp_.setPacer(&transfers_);
    itemHttp_.speedTracking = true;
    manifestHttp_.setBodyLimit(kMaxChannelDocumentBytes);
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

void UpdateThread::setServer(const std::string& server) {
    const size_t slash = server.find('/');
    host_ = server.substr(0, slash);
    serverPath_ = slash == std::string::npos ? std::string(1, '/') : server.substr(slash);
    if (!endsWithSeparator(serverPath_)) {
        serverPath_ += '/';
    }
}

void UpdateThread::setVersionFile(const std::string& name) {
    versionFile_ = name;
}

std::string UpdateThread::fetchFailureText() const {
    const std::string manifestCause = manifestHttp_.lastFailureText();
    return manifestCause.empty() ? itemHttp_.lastFailureText() : manifestCause;
}

void UpdateThread::setWindow(platform::PostTarget* window) {
    window_ = window;
}

void UpdateThread::start() {
    itemHttp_.clearAbort();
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
    itemHttp_.abort();
    joinThread();
}

bool UpdateThread::waitForStop(uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(stopMutex_);
    return stopSignal_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                [this] { return stopRequested.load(); });
}

void UpdateThread::onProgress(int32_t percentage) {
    reporter().post(kUpdatePercent, percentage);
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
    if (!fetchManifest()) {
        return;
    }
    localItems_ = readLocalRecord(recordPath);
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
    if (plan(run) && installLoadingPicture(run) && installArchives(run)) {
        installRemaining(run);
    }
    platform::removeTree(localRoot_ + ProtectedPlaces::kWorkFolder);
}

bool UpdateThread::fetchManifest() {
    const std::string path = serverPath_ + versionFile_;
    RefPtr<MemStream> text =
        manifestHttp_.request(host_, path, kManifestTimeoutMs, manifestAttempts_, 0, -1);
    if (!text) {
        log(RES, ERR, "Get config file err _serverIp:%s _configFile:%s", host_.c_str(),
            path.c_str());
        reporter().fail(user_text::kManifestNotFetched, kManifestNotFetched);
        return false;
    }
    if (requireSignedMetadata_) {
        const MetadataCheck check =
            acceptChannelMetadata(manifestHttp_, host_, path, text->data(), text->size(),
                                  localRoot_, publisherKey_, SerialRecord::kRecordWhenAccepted);
        if (check != MetadataCheck::kAccepted) {
            reporter().fail(metadataRefusalText(check), metadataFailureStage(check));
            return false;
        }
    }
    if (!startsLikeManifest(text->data(), text->size()) ||
        !parseManifest(text->data(), text->size(), variants_, remoteItems_)) {
        log(RES, ERR, "Get config file err2 _serverIp:%s _configFile:%s", host_.c_str(),
            path.c_str());
        reporter().fail(user_text::kNotAManifest, kNotAManifest);
        return false;
    }
    return true;
}

// A manifest that would let an item replace the deployment's own files is
// not trusted with anything.
bool UpdateThread::sparesProtectedPlaces(const Run& run) {
    for (const FileItem& item : remoteItems_) {
        const std::string place = comparablePath(item.path + "/" + localFileName(item));
        if (const char* reason = run.places.reasonFor(place)) {
            log(RES, ERR, "Refused item %s: %s would replace %s", item.name.c_str(), place.c_str(),
                reason);
            run.reporter.fail(user_text::kNotAManifest, kNotAManifest);
            return false;
        }
    }
    return true;
}

bool UpdateThread::plan(Run& run) {
    int64_t total = 0;
    int64_t queued = 0;
    for (FileItem& remote : remoteItems_) {
        if (!remote.size.empty()) {
            total += decimalValue(remote.size);
        }
        auto local = localIndex_.find(remote.name);
        if (!remote.verdata.empty() && !chooseVariantOf(remote)) {
            return false;
        }
        if (needsFetch(remote, local == localIndex_.end() ? nullptr : &localItems_[local->second],
                       localRoot_)) {
            run.queue.push_back(remote);
            queued += decimalValue(remote.size);
        }
    }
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
        manifestHttp_.request(host_, path, kManifestTimeoutMs, manifestAttempts_, 0, -1);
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
    if (fetchItem(*picture) != Fetch::kFetched) {
        run.reporter.fail(user_text::kFetchFailed, kFailedLater);
        return false;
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

// The archive is written to the engine's working folder, never to a place of
// its own in the root, and unpacked from there.
bool UpdateThread::installArchive(Run& run, FileItem& item) {
    const Fetch fetched = fetchArchiveUntilStopped(item);
    if (fetched == Fetch::kFailed) {
        return false;
    }
    if (fetched == Fetch::kRefused) {
        run.reporter.fail(user_text::kFetchFailed, kFailedLater);
        writeRecord(run);
        return true;
    }
    run.reporter.post(kUpdatePresentKB, kilobytes(decimalValue(item.size)));
    FileItem delivered = item;
    delivered.path = engineWorkFolder(localRoot_).substr(localRoot_.size());
    delivered.init = false;
    if (run.installer.install(delivered)) {
        item.data.reset();
        const std::string archive = targetPath(localRoot_, delivered);
        ArchiveUnpacker unpacker(extractorPath_, localRoot_, run.places);
        if (unpacker.unpack(archive, item.name)) {
            record(item);
        } else {
            run.reporter.fail(user_text::kUnpack, kFailedLater);
        }
        removeFile(archive);
    }
    writeRecord(run);
    return true;
}

// Transient failures are tried again until they pass or the run is stopped;
// an archive that cannot be what the manifest says is given up at once.
UpdateThread::Fetch UpdateThread::fetchArchiveUntilStopped(FileItem& item) {
    uint32_t pause = kFirstRetryPauseMs;
    while (!stopRequested) {
        const Fetch fetched = fetchItem(item);
        if (fetched != Fetch::kFailed) {
            return fetched;
        }
        if (waitForStop(pause)) {
            break;
        }
        pause = std::min(pause * 2, kLongestRetryPauseMs);
    }
    return Fetch::kFailed;
}

void UpdateThread::installRemaining(Run& run) {
    const intptr_t count = static_cast<intptr_t>(run.queue.size());
    for (intptr_t i = 0; i < count; ++i) {
        run.reporter.post(kUpdateItem, count * 65536 + i + 1);
        if (stopRequested) {
            return;
        }
        if (fetchItem(run.queue[i]) != Fetch::kFetched) {
            run.reporter.fail(user_text::kFetchFailed, kFailedLater);
            return;
        }
        if (!stage(run, run.queue[i], static_cast<size_t>(i))) {
            return;
        }
    }
    if (count > 0) {
        removeFile(run.recordPath);
    }
    // A failure still records what is in place, so the next run fetches only
    // what is missing.
    for (FileItem& item : run.queue) {
        if (!run.installer.install(item)) {
            writeRecord(run);
            return;
        }
        record(std::move(item));
    }
    if (count > 0) {
        writeRecord(run);
    }
    run.reporter.post(kUpdateDone, 0);
}

// Fetched items wait on the disk, in the working folder inside the root, so
// memory holds one item at a time and the final move is a rename.
bool UpdateThread::stage(const Run& run, FileItem& item, size_t index) {
    const std::string path = engineWorkFolder(localRoot_) + "staged-" + std::to_string(index);
    ReplacingFile file;
    if (!file.open(path) || !file.write(item.data->data(), item.data->size()) || !file.commit()) {
        log(RES, ERR, "Write file %s err", path.c_str());
        log(RES, ERR, "%s: %s", path.c_str(), std::strerror(errno));
        run.reporter.fail(user_text::kWrite, kFailedLater);
        return false;
    }
    item.data.reset();
    item.staged = path;
    return true;
}

// A failed fetch is logged here; the caller decides what it means. The
// server is held to the item's bound before the first byte, and what arrives
// must unpack to the size and MD5 the manifest gives.
UpdateThread::Fetch UpdateThread::fetchItem(FileItem& item) {
    const std::string path = item.verdata.empty() ? serverPath_ + item.file : variantFilePath(item);
    for (int fetches = 0; fetches < kFetchesOfWrongContents; ++fetches) {
        itemHttp_.setBodyLimit(bodyLimitOf(item));
        RefPtr<MemStream> delivered =
            itemHttp_.request(host_, path, kItemTimeoutMs, itemAttempts_, 0, -1);
        if (!delivered) {
            log(MAIN, ERR, "install file item %s err", item.name.c_str());
            log(MAIN, ERR, "Item %s: %s", item.name.c_str(), itemHttp_.lastFailureText().c_str());
            return itemHttp_.lastFailure() == HttpFailure::kPermanent ? Fetch::kRefused
                                                                      : Fetch::kFailed;
        }
        if (checkContents(item, delivered, item.data) == ContentsCheck::kGood) {
            return Fetch::kFetched;
        }
    }
    log(MAIN, ERR, "install file item %s err", item.name.c_str());
    return Fetch::kRefused;
}

// Installed data is not needed again; dropping it keeps only the items not
// yet written in memory.
void UpdateThread::record(FileItem item) {
    item.data.reset();
    item.staged.clear();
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
