#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Whether the system can open a path this long: below 4096 bytes on Linux,
// below 32767 UTF-16 units on Windows (both limits count the terminating
// zero).
bool fitsPathLimit(const std::string& path);

// The most UTF-8 bytes a path within that limit can take; a UTF-16 unit
// never needs more than three.
size_t pathLimitBytes();

}  // namespace platform
