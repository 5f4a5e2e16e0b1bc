#pragma once

// The shared OpenSSL signing code (posix/code_signing_openssl.cpp) writes key
// files and signature blocks with a few POSIX descriptor calls; the C runtime
// has all of them but these. Forced into that one source by the build.
#include <fcntl.h>
#include <io.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

// Binary, so no byte of a signed file is translated; not inherited, as
// O_CLOEXEC means on Linux.
#define O_CLOEXEC (_O_BINARY | _O_NOINHERIT)

// Windows files have no owner-only permission bits; the user's own folders
// keep others out.
inline int fchmod(int, mode_t) {
    return 0;
}

inline ssize_t pwrite(int descriptor, const void* bytes, size_t size, off_t offset) {
    if (::_lseeki64(descriptor, offset, SEEK_SET) < 0) {
        return -1;
    }
    return ::_write(descriptor, bytes, static_cast<unsigned int>(size));
}
