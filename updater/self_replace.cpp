#include "updater/self_replace.h"

#include "base/log.h"
#include "platform/code_signature.h"
#include "platform/files.h"
#include "platform/replace_file.h"
#include "updater/updater_constants.h"

// This system can replace a running program's file, so the new file takes
// the old one's place at once; the Windows road needs buildUpdateScript.
bool replaceSelf(const std::string& updaterFolder, const std::string& publisherKey) {
    // The engine stores delivered files under lower-case names.
    const std::optional<std::string> delivered =
        platform::findInFolderNoCase(updaterFolder, kNewProgramName);
    if (!delivered) {
        return false;
    }
    if (!platform::verifyCodeSignature(*delivered, publisherKey)) {
        logError(MAIN, "Program %s not put in place: no valid signature", delivered->c_str());
        return false;
    }
    const std::string own = updaterFolder + kOwnProgramName;
    if (!platform::replaceFileKeepingMode(*delivered, own)) {
        logError(MAIN, "Replace %s err", own.c_str());
        return false;
    }
    return true;
}
