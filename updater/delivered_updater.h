#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/file_item.h"

// A delivered updater taken away from the name it was delivered under.
struct ClaimedUpdater {
    std::string deliveredPath;  // where the delivery left it
    std::string checkedPath;    // a name of this updater's own, beside it
};

// Moves the delivered updater, "VelaUpdateNew.exe" in the updater's folder,
// in one step to a name nobody else writes, and checks the file there: a
// plain file (not a link) that carries the publisher's signature for one of
// the updater's two names and, given a signed manifest's items, is the file
// they list (manifest_pin.h). Only that file may then be put in place, so
// nothing written under the delivered name after the check (another run's
// delivery, or anything else) can take its place. Nothing when there is none
// or it is not to be trusted (logged, and given back its name).
std::optional<ClaimedUpdater> claimTrustedDeliveredUpdater(
    const std::string& updaterFolder, const std::string& publisherKey,
    const std::vector<FileItem>* signedManifest);

// Gives a claimed updater back the name it was delivered under, where the
// next updater to close finds and checks it again.
void giveBackDeliveredUpdater(const ClaimedUpdater& claimed);
