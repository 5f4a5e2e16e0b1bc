/*
 * Renames the replacement over the target after giving it the target's permission bits, or 0755
 * when the target cannot be examined; chmod comes first so that the new file appears under the
 * target's name with its mode already set.
 */
#include <sys/stat.h>

#include <cstdio>

#include "platform/files.h"
#include "platform/replace_file.h"

namespace platform {

bool replaceFileKeepingMode(const std::string& replacement, const std::string& target) {
    const std::string from = nativePath(replacement);
    const std::string to = nativePath(target);
    struct stat old {};
    const mode_t mode = ::stat(to.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0755;
    return ::chmod(from.c_str(), mode) == 0 && std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace platform
