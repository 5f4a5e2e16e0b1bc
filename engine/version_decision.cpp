#include "engine/version_decision.h"

#include "base/log.h"
#include "base/md5.h"
#include "base/paths.h"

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

}  // namespace

std::vector<bool> needsFetchEach(const std::vector<ItemAndRecord>& items,
                                 const std::string& localRoot) {
    std::vector<Verdict> verdicts;
    std::vector<std::string> checkedFiles;
    for (const ItemAndRecord& item : items) {
        const std::string file = targetPath(localRoot, *item.remote);
        verdicts.push_back(verdictWithoutContents(*item.remote, item.local, file));
        if (verdicts.back() == Verdict::kCompareCheck) {
            checkedFiles.push_back(file);
        }
    }
    const std::vector<std::string> digests = md5OfFiles(checkedFiles);
    std::vector<bool> fetch;
    size_t digest = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        fetch.push_back(verdicts[i] == Verdict::kFetch ||
                        (verdicts[i] == Verdict::kCompareCheck &&
                         differsFromCheck(*items[i].remote, digests[digest++])));
    }
    return fetch;
}
