// The update engine's settled road: a run that found every item of its
// manifest in place leaves a key in the file-state cache, and the next run
// with the same key only looks at the files' facts. It reads no record and
// parses no manifest, so an unchanged install is confirmed by the file
// system's look-ups alone.
#include <unordered_set>

#include "base/log.h"
#include "base/md5.h"
#include "engine/update_thread.h"
#include "platform/files.h"

// Everything but the files that a run decides from: the manifest's bytes,
// and the settings that change how they are read or what they may touch.
// The record counts as one of the files.
std::string UpdateThread::settlementKey(const MemStream& manifest) const {
    Md5Digest digest;
    digest.add(manifest.data(), manifest.size());
    for (const std::string& setting :
         {std::to_string(static_cast<int>(variants_)), versionFile_, publisherKey_}) {
        digest.add("\n", 1);
        digest.add(setting.data(), setting.size());
    }
    return digest.finish();
}

// A working folder left by an earlier run is cleared on the road item by
// item only; otherwise the run ends here, as one that found nothing to
// fetch would.
bool UpdateThread::endSettled(const MemStream& manifest, const std::string& key) {
    if (platform::entryKind(localRoot_ + ProtectedPlaces::kWorkFolder) !=
        platform::EntryKind::kMissing) {
        return false;
    }
    log(RES, INFO, "Settled version holds: %s", key.c_str());
    // What starts after the run checks its program against them.
    if ((requireSignedMetadata_ && !readManifest(manifest)) || stopRequested) {
        return true;
    }
    reporter().post(kUpdateLoadingPicture, 0);
    reporter().post(kUpdateDone, 0);
    return true;
}

// An item is in place when the record holds it at the manifest's version or
// later and the cache remembers its file with the check sum's MD5: the run
// would then keep it for as long as the file keeps its facts. An item
// without a check sum whose file may be missing (an archive, deleted once
// unpacked) is kept whatever its file holds. Items with variants depend on
// a table fetched apart, so their versions never settle.
void UpdateThread::settleIfInPlace(const Run& run, const std::string& key) {
    std::unordered_set<std::string> places;
    for (const FileItem& remote : remoteItems_) {
        const auto local = localIndex_.find(remote.name);
        if (!remote.verdata.empty() || local == localIndex_.end() ||
            localItems_[local->second].version < remote.version) {
            return;
        }
        if (remote.check.empty() && !remote.igorneFile.empty()) {
            continue;
        }
        const std::string place = targetPath(std::string(), remote);
        if (remote.check.empty() || fileStates_.recordedMd5(place) != remote.check) {
            return;
        }
        places.insert(place);
    }
    const std::string record = run.recordPath.substr(localRoot_.size());
    const int64_t seenNs = systemClockNs();
    const std::optional<platform::FileFacts> before = platform::fileFactsOf(run.recordPath);
    const std::string md5 = md5OfFile(run.recordPath);
    if (!before || platform::fileFactsOf(run.recordPath) != before) {
        return;
    }
    // Entries of files that left the manifest would otherwise have to hold
    // as well, for ever.
    places.insert(record);
    fileStates_.keepOnly(places);
    fileStates_.remember(record, *before, md5, seenNs);
    fileStates_.settle(key);
}
