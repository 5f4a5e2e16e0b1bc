/*
 * Moves an item's staged file to its target and then does what the item calls for there. install
 * runs the steps in order and stops at the first one that fails; the helpers log the details and
 * hand the user's text to the reporter through fail. A file that cannot be made runnable is only
 * logged.
 */
#include "engine/item_installer.h"

#include <cerrno>
#include <cstring>

#include "base/log.h"
#include "base/paths.h"
#include "base/vfile.h"
#include "engine/plugin_registration.h"
#include "engine/user_texts.h"
#include "platform/files.h"

bool ItemInstaller::install(const FileItem& item) const {
    if (item.staged.empty()) {
        return fail(user_text::kNoData);
    }
    const std::string target = targetPath(localRoot_, item);
    // Without a path the target lies directly below the root, so there are no folders to make.
    if (!item.path.empty()) {
        makeParentDirs(target);
    }
    if (!placeFile(target, item)) {
        return false;
    }
    if (!platform::makeRunnableIfProgram(target)) {
        log(RES, ERR, "Make runnable %s err", target.c_str());
    }
    if (item.name == kLoadingPictureName) {
        reporter_.post(kUpdateLoadingPicture, 0);
    }
    // Registration comes last because the library is loaded from its final place. If it fails, the
    // file stays there.
    return !item.init || registerPlugIn(target);
}

// Returns false so that callers can report and leave in one statement.
bool ItemInstaller::fail(const char* text) const {
    reporter_.fail(text, kFailedLater);
    return false;
}

// The old file stays whole until the new one is on the disk; a place that
// cannot take the new file (a folder stands there) counts as not opened. The
// system's reason (a full disk, say) follows the failure's own line.
bool ItemInstaller::placeFile(const std::string& target, const FileItem& item) const {
    if (moveFileReplacing(item.staged, target)) {
        return true;
    }
    // errno is saved at once, since the calls below may overwrite it.
    const int error = errno;
    const bool opened = platform::entryKind(target) != platform::EntryKind::kDirectory;
    log(RES, ERR, opened ? "Write file %s err" : "Open file %s err", target.c_str());
    log(RES, ERR, "%s: %s", target.c_str(), std::strerror(error));
    return fail(opened ? user_text::kWrite : user_text::kOpen);
}

bool ItemInstaller::registerPlugIn(const std::string& target) const {
    switch (registerPlugin(target, publisherKey_)) {
        case PluginRegistration::kRegistered:
            return true;
        case PluginRegistration::kNotLoaded:
            log(RES, ERR, "load library %s err", target.c_str());
            return fail(user_text::kLoad);
        case PluginRegistration::kNoInit:
            log(RES, ERR, "get reg func err: %s", target.c_str());
            return fail(user_text::kNoInit);
        case PluginRegistration::kInitFailed:
            log(RES, ERR, "register err: %s", target.c_str());
            return fail(user_text::kInitFailed);
    }
    return false;
}
