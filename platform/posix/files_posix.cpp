/*
 * File and folder operations built on POSIX calls. Paths passed in go through nativePath first, so
 * callers may use either separator. Failures come back as false, null or an empty result, without
 * a reason. Functions differ in whether they follow symbolic links: size and folder checks look at
 * the target, while entryKind and the removing functions deal with the link itself.
 */
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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
    // stat follows links, so a link to a folder counts as a folder here, whereas entryKind calls
    // it a link.
    return ::stat(nativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

FILE* openFile(const std::string& path, const char* mode) {
    return std::fopen(nativePath(path).c_str(), mode);
}

bool createDirectory(const std::string& path) {
    // Creates one level only: a missing parent or an existing entry of that name gives false.
    return ::mkdir(nativePath(path).c_str(), 0755) == 0;
}

// Succeeds for whatever stat can reach, folders included, so a value does not prove that the path
// is a regular file.
std::optional<uint64_t> fileSizeOf(const std::string& path) {
    struct stat info {};
    if (::stat(nativePath(path).c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(info.st_size);
}

// Looks at the first bytes, not the name, to decide whether a file is a program. True also means
// that nothing had to be done; false means that the file could not be read or changed.
bool makeRunnableIfProgram(const std::string& path) {
    const std::string native = nativePath(path);
    char head[4] = {};
    FILE* file = std::fopen(native.c_str(), "rb");
    if (!file) {
        return false;
    }
    // A file shorter than four bytes gives a smaller count, which the checks below need before
    // they trust head.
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
    // The current mode is needed since bits are only added. Each read bit sits two places above
    // its run bit: 0644 gives 0444 >> 2 = 0111 and so 0755, while 0600 becomes 0700.
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0) {
        return false;
    }
    // Run rights follow read rights, as a compiler's output would have them.
    mode_t runBits = (info.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) >> 2;
    return ::chmod(native.c_str(), info.st_mode | runBits) == 0;
}

EntryKind entryKind(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a link whose target is gone is still kLink, not kMissing.
    if (::lstat(nativePath(path).c_str(), &info) != 0) {
        return EntryKind::kMissing;
    }
    if (S_ISREG(info.st_mode)) {
        return EntryKind::kFile;
    }
    if (S_ISDIR(info.st_mode)) {
        return EntryKind::kDirectory;
    }
    return S_ISLNK(info.st_mode) ? EntryKind::kLink : EntryKind::kOther;
}

FILE* createNewFile(const std::string& path) {
    // O_EXCL makes the check for an existing entry and the creation one step, so a file or link
    // already at the name makes this fail and is never overwritten.
    int descriptor = ::open(nativePath(path).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return nullptr;
    }
    // On success the FILE owns the descriptor and fclose closes both; on failure it is still ours
    // to close.
    FILE* file = ::fdopen(descriptor, "wb");
    if (!file) {
        ::close(descriptor);
    }
    return file;
}

bool seekTo(FILE* file, uint64_t offset) {
    return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool flushToDisk(FILE* file) {
    // The order matters: fsync only covers what the kernel has, so the buffer of the FILE must be
    // handed over first.
    return std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
}

bool renameEntry(const std::string& from, const std::string& to) {
    // Replaces an existing file at the new name in one step; across file systems it fails, as
    // rename does not copy.
    return ::rename(nativePath(from).c_str(), nativePath(to).c_str()) == 0;
}

bool removeEntry(const std::string& path) {
    return ::unlink(nativePath(path).c_str()) == 0;
}

namespace {

int removeOne(const char* path, const struct stat*, int kind, struct FTW*) {
    // FTW_DP marks a folder whose contents have been visited already, so it is empty by now and
    // rmdir can succeed.
    return kind == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

}  // namespace

bool removeTree(const std::string& path) {
    // FTW_DEPTH visits contents before their folder, and FTW_PHYS keeps the walk from following
    // links out of the tree. A nonzero result of removeOne stops the walk, leaving the rest in
    // place.
    return ::nftw(nativePath(path).c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

std::optional<std::string> makeUniqueFolder(const std::string& prefix) {
    std::string pattern = nativePath(prefix) + "XXXXXX";
    // mkdtemp replaces the six X characters in place and creates the folder with mode 0700, so
    // pattern then holds the real name.
    if (!::mkdtemp(pattern.data())) {
        return std::nullopt;
    }
    return pattern;
}

std::optional<std::vector<std::string>> folderEntries(const std::string& path) {
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(nativePath(path).c_str()), ::closedir);
    if (!folder) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder.get())) {
        std::string name = entry->d_name;
        // The folder itself and its parent are listed by readdir too; a caller that recursed into
        // them would not end.
        if (name != "." && name != "..") {
            names.push_back(std::move(name));
        }
    }
    return names;
}

std::optional<std::string> canonicalPath(const std::string& path) {
    // With a null buffer realpath allocates the result, which has to be freed here. It fails when
    // the path does not exist.
    char* resolved = ::realpath(nativePath(path).c_str(), nullptr);
    if (!resolved) {
        return std::nullopt;
    }
    std::string result = resolved;
    std::free(resolved);
    return result;
}

std::string executablePath() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return {};
    }
    return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace platform
