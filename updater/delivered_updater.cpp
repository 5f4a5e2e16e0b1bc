#include "updater/delivered_updater.h"

#include "base/log.h"
#include "platform/code_signature.h"
#include "platform/files.h"
#include "updater/manifest_pin.h"
#include "updater/updater_constants.h"

std::optional<std::string> trustedDeliveredUpdater(const std::string& updaterFolder,
                                                   const std::string& publisherKey,
                                                   const std::vector<FileItem>* signedManifest) {
    // The engine stores delivered files under lower-case names.
    std::optional<std::string> delivered =
        platform::findInFolderNoCase(updaterFolder, kNewProgramName);
    if (!delivered) {
        return std::nullopt;
    }
    // Publishers sign the replacement under the name it is delivered as or
    // under the name it will run as; any other signed program is refused.
    const std::optional<std::string> role = platform::verifiedCodeRole(*delivered, publisherKey);
    if (!role || !(platform::sameNameNoCase(*role, platform::code_role::kUpdater) ||
                   platform::sameNameNoCase(*role, platform::code_role::kDeliveredUpdater))) {
        logError(MAIN, "Program %s not put in place: no valid signature", delivered->c_str());
        return std::nullopt;
    }
    if (signedManifest && !matchesManifestItem(*delivered, *signedManifest)) {
        logError(MAIN, "Program %s not put in place: not the file the signed manifest lists",
                 delivered->c_str());
        return std::nullopt;
    }
    return delivered;
}
