#pragma once

#include <string>

namespace platform {

// Puts replacement in target's place in one step, so target is always either
// the old or the new file, even for a program that is running. The new file
// takes the old one's permissions (a delivered program keeps its run bit).
bool replaceFileKeepingMode(const std::string& replacement, const std::string& target);

}  // namespace platform
