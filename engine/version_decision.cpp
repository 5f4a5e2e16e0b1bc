#include "engine/version_decision.h"

#include "base/log.h"
#include "base/md5.h"
#include "base/paths.h"

bool needsFetch(const FileItem& remote, const FileItem* local, const std::string& localRoot) {
    const std::string file = targetPath(localRoot, remote);
    if (!local || (remote.igorneFile.empty() && !fileExists(file))) {
        return true;
    }
    if (remote.version > local->version) {
        return true;
    }
    if (remote.check.empty()) {
        return false;
    }
    const std::string md5 = md5OfFile(file);
    if (md5 == remote.check) {
        return false;
    }
    log(RES, INFO, "check fileitem replace:%s, file md5:%s, remote md5:%s", remote.name.c_str(),
        md5.c_str(), remote.check.c_str());
    return true;
}
