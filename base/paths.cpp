/*
 * Splits, normalizes and creates paths given as strings, and asks the platform layer about files.
 * Both separators count when a path is cut, so callers need not normalize first. The two directory
 * makers share one walk that differs only in whether the last component is created.
 */
#include "base/paths.h"

#include <cstdio>

#include "base/log.h"
#include "platform/files.h"

std::string fileNamePart(const std::string& path) {
    const size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

void normalizeSeparators(std::string& path, bool toForward) {
    const char from = toForward ? '\\' : '/';
    const char to = toForward ? '/' : '\\';
    for (char& c : path) {
        if (c == from) {
            c = to;
        }
    }
    const std::string doubled(2, to);
    // The search resumes at the index of the erase, so a run of any length shrinks to one: "a///b"
    // loses a character at index 1 twice and becomes "a/b".
    for (size_t at = path.find(doubled); at != std::string::npos; at = path.find(doubled, at)) {
        path.erase(at, 1);
    }
}

namespace {

// Either separator cuts, so a path that mixes them (a Windows root with a
// manifest's relative path, say) still gets every level created in order.
size_t nextSeparator(const std::string& path, size_t start) {
    return path.find_first_of("/\\", start);
}

bool makeDirsAlong(const std::string& path, bool includeLast) {
    size_t start = 0;
    while (start < path.size()) {
        size_t end = nextSeparator(path, start);
        if (end == std::string::npos) {
            if (!includeLast) {
                return true;
            }
            end = path.size();
        }
        std::string prefix = path.substr(0, end);
        // A leading separator yields an empty prefix, which is skipped: "/a/b" gives "", "/a",
        // "/a/b". Levels that already exist are passed over, so repeating a call succeeds.
        if (!prefix.empty() && !platform::isDirectory(prefix) &&
            !platform::createDirectory(prefix)) {
            log(MAIN, ERR, "Create directory error: %s", path.c_str());
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

bool makeDirs(const std::string& path) {
    return makeDirsAlong(path, true);
}

bool makeParentDirs(const std::string& filePath) {
    return makeDirsAlong(filePath, false);
}

bool fileExists(const std::string& path) {
    FILE* file = platform::openFile(path, "rb");
    if (!file) {
        return false;
    }
    std::fclose(file);
    return true;
}

uint32_t fileSize(const std::string& path) {
    auto size = platform::fileSizeOf(path);
    return size ? static_cast<uint32_t>(*size) : 0xFFFFFFFFu;
}

std::string programFolder() {
    std::string path = platform::executablePath();
    size_t at = path.find_last_of("/\\");
    // Keeping the separator lets a caller append a file name directly.
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}
