#pragma once

#include <string>
#include <vector>

#include "engine/file_item.h"

// Where the channel's metadata is signed, a program that a delivery put in
// the updater's folder is started or put in place only when it is the file
// that the signed manifest lists there: an item without a path whose file
// has the program's name (letter case aside) and whose MD5 it has.
bool matchesManifestItem(const std::string& filePath, const std::vector<FileItem>& items);
