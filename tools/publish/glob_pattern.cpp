#include "tools/publish/glob_pattern.h"

#include <cstddef>

namespace {

// Backtracking on the most recent star is enough for one kind of star; the
// two kinds are handled by recursion, which patterns given on a command line
// keep shallow.
bool matchFrom(const char* pattern, const char* text) {
    while (*pattern != '\0') {
        if (pattern[0] == '*') {
            bool crossesFolders = pattern[1] == '*';
            const char* rest = pattern + (crossesFolders ? 2 : 1);
            for (const char* start = text;; ++start) {
                if (matchFrom(rest, start)) {
                    return true;
                }
                if (*start == '\0' || (*start == '/' && !crossesFolders)) {
                    return false;
                }
            }
        }
        if (*text == '\0' || (pattern[0] == '?' ? *text == '/' : *pattern != *text)) {
            return false;
        }
        ++pattern;
        ++text;
    }
    return *text == '\0';
}

}  // namespace

bool matchesGlob(const std::string& pattern, const std::string& relativePath) {
    if (pattern.find('/') != std::string::npos) {
        return matchFrom(pattern.c_str(), relativePath.c_str());
    }
    size_t slash = relativePath.rfind('/');
    const char* fileName = relativePath.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    return matchFrom(pattern.c_str(), fileName);
}
