#include "base/log.h"
#include "platform/replace_file.h"
#include "updater/self_replace_move.h"
#include "updater/updater_constants.h"

// This system can replace a running program's file, so the new file takes
// the old one's place at once.
bool moveInDeliveredUpdater(const std::string& checkedFile, const std::string& updaterFolder) {
    const std::string own = updaterFolder + kOwnProgramName;
    if (!platform::replaceFileKeepingMode(checkedFile, own)) {
        logError(MAIN, "Replace %s err", own.c_str());
        return false;
    }
    return true;
}
