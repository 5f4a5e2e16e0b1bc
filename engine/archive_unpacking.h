#pragma once

#include <string>
#include <vector>

#include "engine/protected_places.h"
#include "platform/stop_flag.h"

// Unpacks an archive item into the local root without trusting it. The
// extractor first lists the entries: a link, a device or a path that leaves
// the folder (absolute, a drive, a ".." component), a name that Windows would
// read as another file, a stream or a device (windows_names.h), or one that
// would replace a protected place, fails the archive. Then it unpacks into a fresh folder of
// its own inside the root, which is checked again, entry by entry, without
// following anything; only then are the files moved into place, each
// replacing what stands at its name (a link there goes, its target stays).
// Every failure logs a line naming the archive and the entry; nothing of a
// failed archive reaches the root.
class ArchiveUnpacker {
  public:
    // A raised stop ends the extractor and fails the archive.
    ArchiveUnpacker(std::string extractor, std::string localRoot, const ProtectedPlaces& places,
                    const StopFlag& stop = StopFlag())
        : extractor_(std::move(extractor)),
          localRoot_(std::move(localRoot)),
          places_(places),
          stop_(stop) {}

    // archive: the archive file, named for the log by archiveName.
    bool unpack(const std::string& archive, const std::string& archiveName) const;

  private:
    bool refusesEntry(const std::string& path, const std::string& archiveName) const;
    bool listedEntriesAreSafe(const std::string& archive, const std::string& archiveName) const;
    bool checkUnpacked(const std::string& folder, const std::string& relative,
                       const std::string& archiveName, std::vector<std::string>& files) const;
    bool moveIntoPlace(const std::string& folder, const std::vector<std::string>& files,
                       const std::string& archiveName) const;

    std::string extractor_;
    std::string localRoot_;
    const ProtectedPlaces& places_;
    const StopFlag stop_;
};
