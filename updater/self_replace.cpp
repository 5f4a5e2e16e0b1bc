/*
 * Claims the delivered updater, then moves in exactly the claimed file.
 */
#include "updater/self_replace.h"

#include "updater/delivered_updater.h"
#include "updater/self_replace_move.h"

bool replaceSelf(const std::string& updaterFolder, const std::string& publisherKey,
                 const std::vector<FileItem>* signedManifest) {
    const std::optional<ClaimedUpdater> claimed =
        claimTrustedDeliveredUpdater(updaterFolder, publisherKey, signedManifest);
    if (!claimed) {
        return false;
    }
    if (moveInDeliveredUpdater(claimed->checkedPath, updaterFolder)) {
        return true;
    }
    // A failed move leaves the file at checkedPath; without this step a later run would not find
    // it under the delivered name.
    giveBackDeliveredUpdater(*claimed);
    return false;
}
