/*
 * Maps a regular file into memory; open drops an earlier mapping first, so old data pointers
 * become invalid even if it fails.
 */
#include "platform/posix/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace platform {

bool MappedFile::open(const std::string& path) {
    close();
    int descriptor = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat info {};
    // Opening a folder for reading succeeds on POSIX, so the kind is checked separately.
    bool ok = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    // mmap rejects a length of zero, so an empty file succeeds with null data.
    if (ok && info.st_size > 0) {
        // The mapping stays valid after the descriptor is closed.
        void* mapped = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE,
                              descriptor, 0);
        ok = mapped != MAP_FAILED;
        if (ok) {
            data_ = static_cast<uint8_t*>(mapped);
            size_ = static_cast<size_t>(info.st_size);
        }
    }
    ::close(descriptor);
    return ok;
}

void MappedFile::close() {
    if (data_) {
        ::munmap(data_, size_);
    }
    data_ = nullptr;
    size_ = 0;
}

}  // namespace platform
