#pragma once

#include <optional>
#include <string>

// Windows opens a file by its short (8.3) name as well as by its own; code
// that compares paths has to see the name the file was given.
namespace platform {

// The path with every short name among its existing components replaced by
// the long name it stands for; what does not exist yet is kept as given.
// Unchanged where the system keeps no short names.
std::string expandShortNames(const std::string& path);

// The short form of the existing path, as the system gives it; nothing where
// there are no short names.
std::optional<std::string> shortPathForTesting(const std::string& path);

}  // namespace platform
