#include <sys/stat.h>

#include "platform/file_facts.h"
#include "platform/files.h"

namespace platform {

namespace {

int64_t nanoseconds(const timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

std::optional<FileFacts> fileFactsOf(const std::string& path) {
    struct stat info {};
    if (::stat(nativePath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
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

}  // namespace platform
