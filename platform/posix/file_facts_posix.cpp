#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_facts.h"
#include "platform/files.h"

namespace platform {

namespace {

int64_t nanoseconds(const timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

std::optional<FileFacts> regularFileFacts(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    FileFacts facts;
    facts.size = static_cast<uint64_t>(info.st_size);
    facts.modifiedNs = nanoseconds(info.st_mtim);
    facts.changedNs = nanoseconds(info.st_ctim);
    facts.device = static_cast<uint64_t>(info.st_dev);
    facts.fileId = static_cast<uint64_t>(info.st_ino);
    return facts;
}

}  // namespace

std::optional<FileFacts> fileFactsOf(const std::string& path) {
    struct stat info {};
    if (::stat(nativePath(path).c_str(), &info) != 0) {
        return std::nullopt;
    }
    return regularFileFacts(info);
}

FolderFacts::FolderFacts(std::string folder)
    : folder_(std::move(folder)),
      handle_(::open(nativePath(folder_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

FolderFacts::~FolderFacts() {
    if (handle_ >= 0) {
        ::close(handle_);
    }
}

std::optional<FileFacts> FolderFacts::of(const std::string& relativePath) const {
    const std::string native = nativePath(relativePath);
    // An absolute name would be looked up on its own, not below the folder.
    if (handle_ < 0 || native.empty() || native.front() == '/') {
        return fileFactsOf(folder_ + relativePath);
    }
    struct stat info {};
    if (::fstatat(handle_, native.c_str(), &info, 0) != 0) {
        return std::nullopt;
    }
    return regularFileFacts(info);
}

}  // namespace platform
