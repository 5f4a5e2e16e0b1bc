#include "updater/self_replace.h"

#include "base/log.h"
#include "platform/code_signature.h"
#include "platform/files.h"
#include "platform/replace_file.h"
#include "updater/manifest_pin.h"
#include "updater/updater_constants.h"

// This system can replace a running program's file, so the new file takes
// the old one's place at once; the Windows road needs buildUpdateScript.
bool replaceSelf(const std::string& updaterFolder, const std::string& publisherKey,
                 const std::vector<FileItem>* signedManifest) {
    // The engine stores delivered files under lower-case names.
    const std::optional<std::string> delivered =
        platform::findInFolderNoCase(updaterFolder, kNewProgramName);
    if (!delivered) {
        return false;
    }
    // Publishers sign the replacement under the name it is delivered as or
    // under the name it will run as; any other signed program is refused.
    const std::optional<std::string> role = platform::verifiedCodeRole(*delivered, publisherKey);
    if (!role || !(platform::sameNameNoCase(*role, platform::code_role::kUpdater) ||
                   platform::sameNameNoCase(*role, platform::code_role::kDeliveredUpdater))) {
        logError(MAIN, "Program %s not put in place: no valid signature", delivered->c_str());
        return false;
    }
    if (signedManifest && !matchesManifestItem(*delivered, *signedManifest)) {
        logError(MAIN, "Program %s not put in place: not the file the signed manifest lists",
                 delivered->c_str());
        return false;
    }
    const std::string own = updaterFolder + kOwnProgramName;
    if (!platform::replaceFileKeepingMode(*delivered, own)) {
        logError(MAIN, "Replace %s err", own.c_str());
        return false;
    }
    return true;
}
