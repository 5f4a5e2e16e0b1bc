// Installing, in the order a person waiting sees it: the loading picture,
// then each archive fetched and unpacked, then every other item, all fetched
// before the first is put in place.
#include <algorithm>

#include "engine/archive_unpacking.h"
#include "engine/item_contents.h"
#include "engine/update_thread.h"
#include "engine/user_texts.h"
#include "platform/files.h"

namespace {

constexpr char kArchiveValue[] = "1";

}  // namespace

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
        run.reporter.fail(user_text::kFetchFailed, kFailedLater, FetchFault::kRefused);
        writeRecord(run);
        return true;
    }
    if (fetched != Fetch::kFetched) {
        // Fetched until stopped, there is nothing to report.
        return (archiveFetchesUntilStopped_ && fetched == Fetch::kFailed) ||
               reportFetchFailure(run, fetched);
    }
    run.reporter.postKilobytes(kUpdatePresentKB, statedSize(item).value_or(0));
    ArchiveUnpacker unpacker(extractorPath_, localRoot_, run.places, StopFlag(stopRequested));
    if (unpacker.unpack(item.staged, item.name)) {
        record(item);
    } else {
        run.reporter.fail(user_text::kUnpack, kFailedLater);
    }
    platform::removeEntry(item.staged);
    writeRecord(run);
    return true;
}

bool UpdateThread::installRemaining(Run& run) {
    if (!fetchRemaining(run)) {
        return false;
    }
    const size_t count = run.queue.size();
    if (count > 0) {
        platform::removeEntry(run.recordPath);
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
