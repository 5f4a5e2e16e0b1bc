#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/file_item.h"

// Gives every item its "ver": the previous version's number when the item's
// installed bytes and its kind (archive, plug-in) are unchanged, one more
// when they changed, 1 for an item the previous version did not have.
// Clients fetch an item again when its number grew, so a number must never
// go back for the same name. md5s[i] is the MD5 of items[i] as installed;
// checkOf gives an earlier item's (its "check", or one worked out from its
// server file), empty when unknown, which counts as changed.
void assignVersions(std::vector<FileItem>& items, const std::vector<std::string>& md5s,
                    const std::vector<FileItem>& previous,
                    const std::function<std::string(const FileItem&)>& checkOf);
