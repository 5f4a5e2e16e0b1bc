#include "updater/self_replace.h"

#include "updater/delivered_updater.h"
#include "updater/self_replace_move.h"

bool replaceSelf(const std::string& updaterFolder, const std::string& publisherKey,
                 const std::vector<FileItem>* signedManifest) {
    const std::optional<std::string> delivered =
        trustedDeliveredUpdater(updaterFolder, publisherKey, signedManifest);
    return delivered && moveInDeliveredUpdater(*delivered, updaterFolder);
}
