#pragma once

#include <string>
#include <vector>

#include "engine/file_item.h"
#include "engine/file_state_cache.h"
#include "platform/stop_flag.h"

// A manifest item and the local record's item of the same name, if any.
struct ItemAndRecord {
    const FileItem* remote = nullptr;
    const FileItem* local = nullptr;
};

// Whether a file the file-state cache vouches for is read all the same.
enum class FileReading { kTrustCache, kReadEvery };

// Whether each manifest item has to be fetched. Only the version number and
// the check sum decide. The local copy counts only when its file can be
// read, or when the item says a missing file is expected (archives are
// deleted after extraction). A check sum that differs from the file's MD5 is
// logged, in the order of items.
//
// A file's MD5 comes from the cache when it vouches for the file; every other
// file whose check sum decides is read, several at a time, and what was read
// is remembered in the cache. When stop is raised before every file was
// read, every item is to be fetched and the cache learns nothing.
std::vector<bool> needsFetchEach(const std::vector<ItemAndRecord>& items,
                                 const std::string& localRoot, FileStateCache& states,
                                 FileReading reading, const StopFlag& stop = StopFlag());
