/*
 * Replaces a file through a temporary one beside it, so that a reader finds the old content or the
 * new, not a part. Missing parent folders are made first, and a failure before the rename leaves
 * the target as it was.
 */
#include "platform/posix/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/failure_report.h"

namespace platform {

bool makeFolders(const std::string& folder) {
    std::error_code error;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(folder, error);
    if (error) {
        reportFailure("Create directory error: " + folder);
        return false;
    }
    return true;
}

bool writeWholeFileAtomically(const std::string& path, const std::string& text) {
    if (!makeFolders(std::filesystem::path(path).parent_path().string())) {
        return false;
    }
    // Staying in the same folder keeps both names on one file system, as rename requires.
    const std::string temporary = path + ".new";
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return false;
    }
    size_t written = 0;
    // write may take only part of the text, so each round continues after the bytes already
    // written.
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count <= 0) {
            break;
        }
        written += static_cast<size_t>(count);
    }
    // The data must reach the disk before the rename, or a power loss could leave the final name
    // on an incomplete file.
    const bool complete = written == text.size() && ::fsync(descriptor) == 0;
    ::close(descriptor);
    if (!complete || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace platform
