#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/file_item.h"

// The delivered updater, "VelaUpdateNew.exe" in the updater's folder, when it
// carries the publisher's signature for one of the updater's two names and,
// given a signed manifest's items, is the file they list (manifest_pin.h).
// Nothing when there is none or it is not to be trusted (logged).
std::optional<std::string> trustedDeliveredUpdater(const std::string& updaterFolder,
                                                   const std::string& publisherKey,
                                                   const std::vector<FileItem>* signedManifest);
