// The run from the folder's lock to its record: the manifest is fetched while
// the record and the file-state cache are read, then each stage in turn
// (update_manifest.cpp, update_decision.cpp, update_disk_space.cpp,
// update_install.cpp with update_fetch.cpp, update_record.cpp), unless the
// settled road (update_settled.cpp) confirms the install at once.
#include <algorithm>
#include <thread>

#include "base/paths.h"
#include "engine/local_record.h"
#include "engine/protected_places.h"
#include "engine/update_thread.h"
#include "platform/files.h"

namespace {

constexpr uint32_t kLockPollMs = 20;

}  // namespace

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
        platform::removeEntry(lockPath);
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
