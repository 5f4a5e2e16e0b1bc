#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/file_item.h"

// A version of many files, each delivered as it is with its check sum, served
// from a channel laid out as the updater's (config.xml naming version "1"),
// and already installed in a folder with its local record, as a game is
// between two starts. The installed files are hard links to the served ones:
// nothing changes them, and the data takes the disk once.
struct InstalledVersion {
    std::string site;                                                  // the server's root folder
    std::string root;                                                  // the installed folder
    std::string versionPath = "/vela/channels/OrbisMicroClientNew/1";  // below the host
    std::vector<FileItem> items;
    uint64_t bytes = 0;
};

// Makes it below folder unless a finished one is there (the record is written
// last). Empty site on failure.
InstalledVersion makeInstalledVersion(const std::string& folder, int files, uint64_t bytes);
