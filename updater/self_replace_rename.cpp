#include "updater/self_replace.h"

#include "base/log.h"
#include "platform/replace_file.h"
#include "updater/delivered_updater.h"
#include "updater/updater_constants.h"

// This system can replace a running program's file, so the new file takes
// the old one's place at once; the Windows road needs buildUpdateScript.
bool replaceSelf(const std::string& updaterFolder, const std::string& publisherKey,
                 const std::vector<FileItem>* signedManifest) {
    const std::optional<std::string> delivered =
        trustedDeliveredUpdater(updaterFolder, publisherKey, signedManifest);
    if (!delivered) {
        return false;
    }
    const std::string own = updaterFolder + kOwnProgramName;
    if (!platform::replaceFileKeepingMode(*delivered, own)) {
        logError(MAIN, "Replace %s err", own.c_str());
        return false;
    }
    return true;
}
