#pragma once

#include <string>
#include <vector>

#include "engine/file_item.h"

// Puts a delivered updater, "VelaUpdateNew.exe" in the updater's folder, in
// place of "VelaUpdate.exe" when it carries the publisher's signature for one
// of those two names and, given a signed manifest's items, is the file they
// list (manifest_pin.h). The file checked is the file moved: it is taken
// away from the delivered name before the check (delivered_updater.h). The
// engine must have stopped first: it may still be writing that file. False
// when there was nothing (trusted) to put in place or the move failed; the
// delivery then keeps its name.
bool replaceSelf(const std::string& updaterFolder, const std::string& publisherKey,
                 const std::vector<FileItem>* signedManifest);
