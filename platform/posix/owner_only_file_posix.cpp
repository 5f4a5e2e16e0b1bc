#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/owner_only_file.h"

namespace platform {

bool makeOwnerOnlyFile(const std::string& path) {
    // O_NOFOLLOW: a link put in the file's place must not lend its target
    // our permissions.
    const int descriptor = ::open(nativePath(path).c_str(),
                                  O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return false;
    }
    const bool restricted = ::fchmod(descriptor, 0600) == 0;
    return ::close(descriptor) == 0 && restricted;
}

}  // namespace platform
