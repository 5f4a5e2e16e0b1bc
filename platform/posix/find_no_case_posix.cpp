/*
 * Finds a folder entry by name regardless of letter case, preferring the exact spelling; folder
 * must end with a separator, since names are simply joined to it.
 */
#include <dirent.h>
#include <strings.h>

#include <memory>

#include "platform/files.h"

namespace platform {

std::optional<std::string> findInFolderNoCase(const std::string& folder, const std::string& name) {
    if (fileSizeOf(folder + name)) {
        return folder + name;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(nativePath(folder).c_str()), &::closedir);
    if (!entries) {
        return std::nullopt;
    }
    // The listing has no fixed order, so among several spellings that differ only in case any may
    // be returned.
    while (const dirent* entry = ::readdir(entries.get())) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            return folder + entry->d_name;
        }
    }
    return std::nullopt;
}

}  // namespace platform
