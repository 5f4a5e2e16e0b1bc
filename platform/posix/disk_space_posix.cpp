/*
 * Answers how much room a disk has and where clients are installed by default. freeDiskBytes
 * accepts a folder that is not made yet and asks its nearest existing parent, while
 * writableDiskBytes needs the folder itself to exist.
 */
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/disk_space.h"
#include "platform/files.h"

namespace platform {

namespace {

// path, or the nearest parent of it that exists; "/" at worst, "." for a
// relative path with no existing part.
std::string nearestExisting(std::string path) {
    path = nativePath(path);
    while (!path.empty() && entryKind(path) == EntryKind::kMissing) {
        // Starting at the last character but one skips a trailing slash: "/a/b/" is cut at index 2
        // and becomes "/a". A slash at index 0 is kept, so the walk ends at "/".
        const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
        if (slash == std::string::npos) {
            return ".";
        }
        path.erase(slash == 0 ? 1 : slash);
    }
    return path.empty() ? "." : path;
}

}  // namespace

std::optional<uint64_t> freeDiskBytes(const std::string& path) {
    struct statvfs facts {};
    if (::statvfs(nearestExisting(path).c_str(), &facts) != 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(facts.f_bfree) * facts.f_frsize;
}

std::optional<uint64_t> writableDiskBytes(const std::string& folder) {
    struct statvfs facts {};
    if (::statvfs(nativePath(folder).c_str(), &facts) != 0) {
        return std::nullopt;
    }
    // f_bavail leaves out the blocks reserved for root, which f_bfree includes.
    return static_cast<uint64_t>(facts.f_bavail) * facts.f_frsize;
}

std::string homeFolder() {
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && *variable) {
        home = variable;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        home = entry->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    return home;
}

std::string defaultInstallFolder() {
    std::string home = homeFolder();
    if (home.empty() || home.back() != '/') {
        // A home of "/" already ends in the separator, so the result is "/Games/" and not
        // "//Games/".
        home += '/';
    }
    return home + "Games/";
}

}  // namespace platform
