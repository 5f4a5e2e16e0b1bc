#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace platform {

// On this system '\' could be part of a name, but the system's own paths
// (and those of manifests written for Windows) use it as a separator.
std::string nativePath(std::string path) {
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(nativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool createDirectory(const std::string& path) {
    return ::mkdir(nativePath(path).c_str(), 0755) == 0;
}

std::optional<uint64_t> fileSizeOf(const std::string& path) {
    struct stat info {};
    if (::stat(nativePath(path).c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(info.st_size);
}

bool makeRunnableIfProgram(const std::string& path) {
    const std::string native = nativePath(path);
    char head[4] = {};
    FILE* file = std::fopen(native.c_str(), "rb");
    if (!file) {
        return false;
    }
    size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    const bool elf = got == 4 && std::memcmp(head,
                                             "\x7f"
                                             "ELF",
                                             4) == 0;
    const bool script = got >= 2 && head[0] == '#' && head[1] == '!';
    if (!elf && !script) {
        return true;
    }
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0) {
        return false;
    }
    // Run rights follow read rights, as a compiler's output would have them.
    mode_t runBits = (info.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) >> 2;
    return ::chmod(native.c_str(), info.st_mode | runBits) == 0;
}

std::string executablePath() {
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return {};
    }
    return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace platform
