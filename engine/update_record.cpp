// What a run leaves for the next: the local record of the installed items,
// and the file-state cache of what each file held when last read.
#include "base/log.h"
#include "engine/local_record.h"
#include "engine/update_thread.h"
#include "engine/user_texts.h"

// The cache is a shortcut: when it cannot be written, the next run reads
// the files again, which is no failure.
void UpdateThread::saveFileStates(const Run& run) {
    if (fileStates_.changed() && !fileStates_.save(run.recordPath + FileStateCache::kSuffix)) {
        log(RES, ERR, "File states %s%s not written", run.recordPath.c_str(),
            FileStateCache::kSuffix);
    }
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
