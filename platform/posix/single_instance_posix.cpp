#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/single_instance.h"

namespace platform {

namespace {

class FileInstanceLock : public SingleInstanceLock {
  public:
    FileLock lock;
};

// A folder in the shared /tmp counts only when it is ours alone: a real
// folder (no link), owned by us, that nobody else may write to. Otherwise
// another user could hold our lock file, or put one there first.
bool isPrivateFolder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// The user's runtime folder is private to the user and cleared at log-out;
// without one, a folder of the user's own in /tmp.
std::optional<std::string> lockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && isDirectory(runtime)) {
        return std::string(runtime);
    }
    const std::string folder = "/tmp/vela-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::nullopt;
    }
    if (!isPrivateFolder(folder)) {
        return std::nullopt;
    }
    return folder;
}

}  // namespace

std::unique_ptr<SingleInstanceLock> acquireSingleInstance(const std::string& name) {
    const std::optional<std::string> folder = lockFolder();
    auto held = std::make_unique<FileInstanceLock>();
    if (!folder || !held->lock.open(*folder + "/" + name + ".lock") || !held->lock.tryLock()) {
        return nullptr;
    }
    return held;
}

}  // namespace platform
