// Whether the run's fetches fit on the root's file system, worked out before
// the first of them.
#include <algorithm>
#include <functional>

#include "base/log.h"
#include "base/status_line.h"
#include "engine/item_contents.h"
#include "engine/update_thread.h"
#include "platform/files.h"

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
