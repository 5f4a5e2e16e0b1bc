#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_lock.h"
#include "platform/files.h"

namespace platform {

// flock locks belong to the open file description, not to the process, so two
// FileLock objects of one process exclude each other as two processes do.
// Started programs must not inherit the descriptor and with it the lock.
bool FileLock::open(const std::string& path) {
    close();
    descriptor_ = ::open(nativePath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    return descriptor_ >= 0;
}

bool FileLock::tryLock() {
    return descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
}

bool FileLock::lock() {
    if (descriptor_ < 0) {
        return false;
    }
    while (::flock(descriptor_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

void FileLock::unlock() {
    if (descriptor_ >= 0) {
        ::flock(descriptor_, LOCK_UN);
    }
}

void FileLock::close() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

}  // namespace platform
