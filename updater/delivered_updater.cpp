#include "updater/delivered_updater.h"

#include <cstdio>
#include <random>

#include "base/log.h"
#include "platform/code_signature.h"
#include "platform/files.h"
#include "updater/manifest_pin.h"
#include "updater/updater_constants.h"

namespace {

// ASCII, so that a command script names it whatever the code page; random,
// so that two updaters closing in one folder never take each other's file.
std::string checkedNameIn(const std::string& updaterFolder) {
    std::random_device random;
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%08x%08x", static_cast<unsigned>(random()),
                  static_cast<unsigned>(random()));
    return updaterFolder + "VelaUpdateNew.checked-" + suffix;
}

// Why the claimed file is not to be trusted, or null when it is.
const char* distrustOf(const std::string& file, const std::string& publisherKey,
                       const std::vector<FileItem>* signedManifest) {
    // A link would let whoever owns its target change the bytes after the
    // check.
    if (platform::entryKind(file) != platform::EntryKind::kFile) {
        return "not a plain file";
    }
    // Publishers sign the replacement under the name it is delivered as or
    // under the name it will run as; any other signed program is refused.
    const std::optional<std::string> role = platform::verifiedCodeRole(file, publisherKey);
    if (!role || !(platform::sameNameNoCase(*role, platform::code_role::kUpdater) ||
                   platform::sameNameNoCase(*role, platform::code_role::kDeliveredUpdater))) {
        return "no valid signature";
    }
    if (signedManifest && !matchesManifestItem(file, *signedManifest)) {
        return "not the file the signed manifest lists";
    }
    return nullptr;
}

}  // namespace

std::optional<ClaimedUpdater> claimTrustedDeliveredUpdater(
    const std::string& updaterFolder, const std::string& publisherKey,
    const std::vector<FileItem>* signedManifest) {
    // The engine stores delivered files under lower-case names.
    const std::optional<std::string> delivered =
        platform::findInFolderNoCase(updaterFolder, kNewProgramName);
    if (!delivered) {
        return std::nullopt;
    }
    const ClaimedUpdater claimed{*delivered, checkedNameIn(updaterFolder)};
    if (!platform::renameEntry(claimed.deliveredPath, claimed.checkedPath)) {
        logError(MAIN, "Program %s not put in place: cannot be moved aside", delivered->c_str());
        return std::nullopt;
    }
    if (const char* distrust = distrustOf(claimed.checkedPath, publisherKey, signedManifest)) {
        logError(MAIN, "Program %s not put in place: %s", delivered->c_str(), distrust);
        giveBackDeliveredUpdater(claimed);
        return std::nullopt;
    }
    return claimed;
}

void giveBackDeliveredUpdater(const ClaimedUpdater& claimed) {
    if (!platform::renameEntry(claimed.checkedPath, claimed.deliveredPath)) {
        logError(MAIN, "Program %s not given back its name %s", claimed.checkedPath.c_str(),
                 claimed.deliveredPath.c_str());
    }
}
