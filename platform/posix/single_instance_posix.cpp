#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files.h"
#include "platform/single_instance.h"

namespace platform {

namespace {

// flock ties the hold to the open file: the system drops it when the
// descriptor closes, at exit or in a crash. The file itself stays; removing
// it would race with a starting instance that has just opened it.
class FlockInstanceLock : public SingleInstanceLock {
  public:
    explicit FlockInstanceLock(int fd) : fd_(fd) {}
    ~FlockInstanceLock() override { ::close(fd_); }

  private:
    int fd_;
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
    int fd = ::open(lockFilePath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FlockInstanceLock>(fd);
}

}  // namespace platform
