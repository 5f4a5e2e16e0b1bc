#pragma once

#include <string>

#include "engine/file_item.h"
#include "engine/update_messages.h"

// Puts the checked contents of one item (the staged file that holds them,
// already unpacked) in place below the local root by a rename, announces a
// new loading picture and registers a plug-in. Runs on the engine's thread.
class ItemInstaller {
  public:
    ItemInstaller(std::string localRoot, std::string publisherKey, UpdateReporter reporter)
        : localRoot_(std::move(localRoot)),
          publisherKey_(std::move(publisherKey)),
          reporter_(reporter) {}

    // True when the file is in place (and, for a plug-in, registered). On
    // failure the reporter has stored the user's text and posted (1, 0).
    bool install(const FileItem& item) const;

  private:
    bool fail(const char* text) const;
    bool placeFile(const std::string& target, const FileItem& item) const;
    bool registerPlugIn(const std::string& target) const;

    std::string localRoot_;
    std::string publisherKey_;
    UpdateReporter reporter_;
};
