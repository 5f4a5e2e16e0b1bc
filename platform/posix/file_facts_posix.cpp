#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/file_facts.h"
#include "platform/files.h"
#include "platform/per_volume_answers.h"
#include "platform/posix/change_times_posix.h"

namespace platform {

bool posix::fileSystemKeepsChangeTimes(long type) {
    return type != MSDOS_SUPER_MAGIC && type != EXFAT_SUPER_MAGIC;
}

namespace {

int64_t nanoseconds(const timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Asked once per device, through the path of a file on it (folder + name),
// and remembered. A file system that cannot be asked is taken to keep
// change times.
bool deviceKeepsChangeTimes(dev_t device, const std::string& folder, const std::string& name) {
    static PerVolumeAnswers<dev_t> keeps;
    return keeps.get(device, [&] {
        struct statfs system {};
        return ::statfs(nativePath(folder + name).c_str(), &system) != 0 ||
               posix::fileSystemKeepsChangeTimes(static_cast<long>(system.f_type));
    });
}

// folder + name is the file's path, for the question about its file system.
std::optional<FileFacts> regularFileFacts(const struct stat& info, const std::string& folder,
                                          const std::string& name) {
    if (!S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    FileFacts facts;
    facts.size = static_cast<uint64_t>(info.st_size);
    facts.modifiedNs = nanoseconds(info.st_mtim);
    facts.changedNs = deviceKeepsChangeTimes(info.st_dev, folder, name) ? nanoseconds(info.st_ctim)
                                                                        : kNoChangeTime;
    facts.device = static_cast<uint64_t>(info.st_dev);
    facts.fileId = static_cast<uint64_t>(info.st_ino);
    return facts;
}

}  // namespace

std::optional<FileFacts> fileFactsOf(const std::string& path) {
    struct stat info {};
    const std::string native = nativePath(path);
    if (::stat(native.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return regularFileFacts(info, std::string(), native);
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
    return regularFileFacts(info, folder_, native);
}

}  // namespace platform
