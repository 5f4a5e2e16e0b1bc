#pragma once

#include <string>
#include <vector>

#include "engine/file_item.h"

// A manifest item and the local record's item of the same name, if any.
struct ItemAndRecord {
    const FileItem* remote = nullptr;
    const FileItem* local = nullptr;
};

// Whether each manifest item has to be fetched. Only the version number and
// the check sum decide. The local copy counts only when its file can be
// read, or when the item says a missing file is expected (archives are
// deleted after extraction). A check sum that differs from the file's MD5 is
// logged, in the order of items. The files whose check sums decide are read
// several at a time.
std::vector<bool> needsFetchEach(const std::vector<ItemAndRecord>& items,
                                 const std::string& localRoot);
