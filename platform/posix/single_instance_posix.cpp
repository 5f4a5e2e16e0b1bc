/*
 * Locks a file named after the instance in the user's private runtime folder. A null result covers
 * a missing folder, a lock file that cannot be opened and a lock that is not obtained, without
 * telling them apart.
 */
#include <optional>

#include "platform/file_lock.h"
#include "platform/posix/private_runtime_folder.h"
#include "platform/single_instance.h"

namespace platform {

namespace {

class FileInstanceLock : public SingleInstanceLock {
  public:
    FileLock lock;
};

}  // namespace

std::unique_ptr<SingleInstanceLock> acquireSingleInstance(const std::string& name) {
    const std::optional<std::string> folder = privateRuntimeFolder();
    auto held = std::make_unique<FileInstanceLock>();
    if (!folder || !held->lock.open(*folder + "/" + name + ".lock") || !held->lock.tryLock()) {
        return nullptr;
    }
    return held;
}

}  // namespace platform
