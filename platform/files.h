#pragma once

#include <cstdint>
#include <optional>
#include <string>

// File-system facts and changes that the portable code cannot make through
// the C runtime alone. Paths are byte strings; both '\' and '/' separate.
namespace platform {

// The path as the system's file calls take it ('\' becomes '/' here).
std::string nativePath(std::string path);

bool isDirectory(const std::string& path);
bool createDirectory(const std::string& path);
// Size of the file named by path, or nothing when there is none.
std::optional<uint64_t> fileSizeOf(const std::string& path);
// Delivered files carry no run bit of their own: one that starts like a
// program of this system (an ELF file or a "#!" script) gets it, so that a
// delivered client or updater can be started. False only when that fails.
bool makeRunnableIfProgram(const std::string& path);
// Full path of the running program's file.
std::string executablePath();

// folder + name when that exists, else the entry of folder whose name differs
// from name only in ASCII letter case: names written for Windows, where case
// does not count, still find the file a delivery stored in lower case.
// Nothing when there is neither.
std::optional<std::string> findInFolderNoCase(const std::string& folder, const std::string& name);

}  // namespace platform
