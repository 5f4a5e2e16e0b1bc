#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/file_lock.h"
#include "platform/win32/wide_path.h"

namespace platform {

namespace {

HANDLE handleOf(int descriptor) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}

// One byte is locked; a lock may lie past the end of the (empty) file.
bool lockByte(int descriptor, DWORD flags) {
    OVERLAPPED at{};
    return ::LockFileEx(handleOf(descriptor), LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0, &at) != 0;
}

}  // namespace

// Windows locks belong to the file handle, so two FileLock objects of one
// process exclude each other as two processes do. The handle is not
// inherited, so a started program never holds the lock.
bool FileLock::open(const std::string& path) {
    close();
    ::_wsopen_s(&descriptor_, win32::widePath(path).c_str(),
                _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, _S_IREAD | _S_IWRITE);
    return descriptor_ >= 0;
}

bool FileLock::tryLock() {
    return descriptor_ >= 0 && lockByte(descriptor_, LOCKFILE_FAIL_IMMEDIATELY);
}

bool FileLock::lock() {
    return descriptor_ >= 0 && lockByte(descriptor_, 0);
}

void FileLock::unlock() {
    if (descriptor_ >= 0) {
        OVERLAPPED at{};
        ::UnlockFileEx(handleOf(descriptor_), 0, 1, 0, &at);
    }
}

void FileLock::close() {
    if (descriptor_ >= 0) {
        ::_close(descriptor_);
        descriptor_ = -1;
    }
}

}  // namespace platform
