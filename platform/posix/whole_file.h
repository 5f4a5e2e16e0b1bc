#pragma once

#include <string>

// Small files of the user's own (settings, autostart entries) written whole.
namespace platform {

// Creates the folder and every missing one above it; a failure is reported.
bool makeFolders(const std::string& folder);

// Writes text to a temporary beside path, flushes it to the disk and renames
// it over path, so a reader finds the old file or the new one, never half of
// one. Creates path's folders; only the user may read the file.
bool writeWholeFileAtomically(const std::string& path, const std::string& text);

}  // namespace platform
