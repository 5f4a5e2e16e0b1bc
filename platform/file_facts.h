#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// What the file system tells about a file without reading it. Together these
// change whenever the file's bytes are written or another file takes its
// name: writing moves the modification and change times, and a renamed or
// new file has another identity. The change time cannot be set back by a
// program, unlike the modification time.
struct FileFacts {
    uint64_t size = 0;
    int64_t modifiedNs = 0;  // nanoseconds since 1970 UTC
    int64_t changedNs = 0;   // the status change time (Windows: ChangeTime), or kNoChangeTime
    uint64_t device = 0;     // Windows: the volume serial number
    uint64_t fileId = 0;     // Windows: the file index

    bool operator==(const FileFacts& other) const {
        return size == other.size && modifiedNs == other.modifiedNs &&
               changedNs == other.changedNs && device == other.device && fileId == other.fileId;
    }
    bool operator!=(const FileFacts& other) const { return !(*this == other); }
};

// The change time of a file whose volume keeps none (FAT, exFAT): there, a
// program can write a file and set its modification time back unseen, so
// the facts do not tell whether its bytes changed.
inline constexpr int64_t kNoChangeTime = 0;

// The facts of the regular file at path, a link followed; nothing when there
// is none or the system cannot tell.
std::optional<FileFacts> fileFactsOf(const std::string& path);

// The facts of many files below one folder, each looked up relative to it,
// so that the folder's own path is walked once rather than for every file.
class FolderFacts {
  public:
    // Look-ups wait on the file system more than on a core, so this many at
    // once still pay on a machine with fewer.
    static constexpr size_t kParallelLookups = 4;

    // folder ends with a separator.
    explicit FolderFacts(std::string folder);
    ~FolderFacts();
    FolderFacts(const FolderFacts&) = delete;
    FolderFacts& operator=(const FolderFacts&) = delete;

    // fileFactsOf(folder + relativePath). Any thread.
    std::optional<FileFacts> of(const std::string& relativePath) const;

  private:
    std::string folder_;
    int handle_ = -1;  // the open folder where the system looks up relative to one
};

}  // namespace platform
