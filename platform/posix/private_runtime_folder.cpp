/*
 * Takes the folder named by XDG_RUNTIME_DIR when it exists, and otherwise makes a per-user folder
 * in /tmp, which it returns only after checking it.
 */
#include "platform/posix/private_runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"

namespace platform {

namespace {

bool isPrivateFolder(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a link under this name fails S_ISDIR; the mask 077 refuses
    // every group and other permission bit.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

}  // namespace

// The user's runtime folder is private to the user and cleared at log-out.
std::optional<std::string> privateRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && isDirectory(runtime)) {
        return std::string(runtime);
    }
    const std::string folder = "/tmp/vela-" + std::to_string(::getuid());
    // A folder left by an earlier run gives EEXIST, which is no failure.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::nullopt;
    }
    if (!isPrivateFolder(folder)) {
        return std::nullopt;
    }
    return folder;
}

}  // namespace platform
