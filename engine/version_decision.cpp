#include "engine/version_decision.h"

#include <optional>

#include "base/log.h"
#include "base/md5.h"
#include "base/parallel_indices.h"
#include "base/paths.h"
#include "platform/file_facts.h"

namespace {

// Whether the version numbers and the local file's presence settle it, or
// the file's MD5 has to be compared with the check sum.
enum class Verdict { kFetch, kKeep, kCompareCheck };

Verdict verdictWithoutContents(const FileItem& remote, const FileItem* local,
                               const std::string& file) {
    if (!local || (remote.igorneFile.empty() && !fileExists(file))) {
        return Verdict::kFetch;
    }
    if (remote.version > local->version) {
        return Verdict::kFetch;
    }
    return remote.check.empty() ? Verdict::kKeep : Verdict::kCompareCheck;
}

bool differsFromCheck(const FileItem& remote, const std::string& md5) {
    if (md5 == remote.check) {
        return false;
    }
    log(RES, INFO, "check fileitem replace:%s, file md5:%s, remote md5:%s", remote.name.c_str(),
        md5.c_str(), remote.check.c_str());
    return true;
}

// A file to read: where it lies, and its facts before the first byte is read.
struct FileToRead {
    size_t item;
    std::string relativePath;
    std::string path;
    std::optional<platform::FileFacts> before;
};

// A file that changed while it was read may hold other bytes than those
// hashed, so it is only remembered when its facts stayed as they were.
void rememberRead(FileStateCache& states, const FileToRead& file, const std::string& md5,
                  int64_t seenNs) {
    const std::optional<platform::FileFacts> after = platform::fileFactsOf(file.path);
    if (file.before && after && *file.before == *after) {
        states.remember(file.relativePath, *after, md5, seenNs);
    } else {
        states.forget(file.relativePath);
    }
}

}  // namespace

std::vector<bool> needsFetchEach(const std::vector<ItemAndRecord>& items,
                                 const std::string& localRoot, FileStateCache& states,
                                 FileReading reading, const StopFlag& stop) {
    const int64_t seenNs = systemClockNs();
    // What the file system and the cache say of each file, taken on several
    // threads: with nothing to fetch, these tens of thousands of look-ups are
    // most of a run.
    struct Looked {
        std::string relativePath;
        std::optional<platform::FileFacts> facts;
        std::optional<std::string> vouched;
    };
    std::vector<Looked> looked(items.size());
    const platform::FolderFacts installed(localRoot);
    forEachIndexInParallel(items.size(), platform::FolderFacts::kParallelLookups, [&](size_t i) {
        const FileItem& remote = *items[i].remote;
        Looked& file = looked[i];
        file.relativePath = targetPath(std::string(), remote);
        // A vouched file is known to be there and readable: a change of its
        // rights moves its change time.
        if (items[i].local && !remote.check.empty() && remote.version <= items[i].local->version) {
            file.facts = installed.of(file.relativePath);
            if (file.facts && reading == FileReading::kTrustCache) {
                file.vouched = states.vouchedMd5(file.relativePath, *file.facts);
            }
        }
    });
    std::vector<Verdict> verdicts(items.size(), Verdict::kFetch);
    std::vector<std::string> md5s(items.size());
    std::vector<FileToRead> toRead;
    for (size_t i = 0; i < items.size(); ++i) {
        Looked& file = looked[i];
        if (file.vouched) {
            verdicts[i] = Verdict::kCompareCheck;
            md5s[i] = std::move(*file.vouched);
            continue;
        }
        const std::string path = localRoot + file.relativePath;
        verdicts[i] = verdictWithoutContents(*items[i].remote, items[i].local, path);
        if (verdicts[i] == Verdict::kCompareCheck) {
            toRead.push_back({i, std::move(file.relativePath), path, file.facts});
        }
    }
    std::vector<std::string> paths;
    for (const FileToRead& file : toRead) {
        paths.push_back(file.path);
    }
    const std::optional<std::vector<std::string>> digests = md5OfFiles(paths, stop);
    if (!digests) {
        return std::vector<bool>(items.size(), true);
    }
    for (size_t read = 0; read < toRead.size(); ++read) {
        md5s[toRead[read].item] = (*digests)[read];
        rememberRead(states, toRead[read], (*digests)[read], seenNs);
    }
    std::vector<bool> fetch;
    for (size_t i = 0; i < items.size(); ++i) {
        fetch.push_back(
            verdicts[i] == Verdict::kFetch ||
            (verdicts[i] == Verdict::kCompareCheck && differsFromCheck(*items[i].remote, md5s[i])));
    }
    return fetch;
}
