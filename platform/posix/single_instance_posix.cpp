#include <unistd.h>

#include <cstdlib>

#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/single_instance.h"

namespace platform {

namespace {

class FileInstanceLock : public SingleInstanceLock {
  public:
    FileLock lock;
};

// The user's runtime folder is private to the user and cleared at log-out;
// without one, /tmp is shared, so the user id keeps users apart.
std::string lockFilePath(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && isDirectory(runtime)) {
        return std::string(runtime) + "/" + name + ".lock";
    }
    return "/tmp/" + name + "-" + std::to_string(::getuid()) + ".lock";
}

}  // namespace

std::unique_ptr<SingleInstanceLock> acquireSingleInstance(const std::string& name) {
    auto held = std::make_unique<FileInstanceLock>();
    if (!held->lock.open(lockFilePath(name)) || !held->lock.tryLock()) {
        return nullptr;
    }
    return held;
}

}  // namespace platform
