#pragma once

#include <string>

namespace platform {

// Makes the file when it is missing, and leaves it, new or old, readable and
// writable by its owner only: for files that may hold what other users of
// the machine must not read, such as a log. False when that fails.
bool makeOwnerOnlyFile(const std::string& path);

}  // namespace platform
