/*
 * Reads decimal text, builds an item's path on disk and detects values that lead out of the local
 * folder. targetPath joins its parts without checking them, so leavesLocalFolder has to be asked
 * separately about an item's values.
 */
#include "engine/file_item.h"

#include <cctype>

#include "base/paths.h"

int32_t decimalValue(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    // Unsigned arithmetic wraps instead of overflowing, so 4294967297 gives 1.
    uint32_t value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + static_cast<uint32_t>(text[at] - '0');
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

std::string localFileName(const FileItem& item) {
    return fileNamePart(item.file);
}

std::string targetPath(const std::string& localRoot, const FileItem& item) {
    if (item.path.empty()) {
        return localRoot + localFileName(item);
    }
    std::string folder = localRoot + item.path;
    // The path is not empty here, so back() has a character to read.
    if (folder.back() != '/' && folder.back() != '\\') {
        folder += '/';
    }
    return folder + localFileName(item);
}

// One pass over the characters, without a copy: every manifest and record
// item passes here twice.
bool leavesLocalFolder(const std::string& value) {
    if (value.size() >= 2 && std::isalpha(static_cast<unsigned char>(value[0])) &&
        value[1] == ':') {
        return true;
    }
    size_t componentStart = 0;
    for (size_t at = 0; at <= value.size(); ++at) {
        // The position past the end counts as a separator, so the last component is tested too:
        // "a/.." is caught at position 4, while "a..b" passes.
        const char c = at < value.size() ? value[at] : '/';
        if (c == '"') {
            return true;
        }
        if (c == '/' || c == '\\') {
            if (value.compare(componentStart, at - componentStart, "..") == 0) {
                return true;
            }
            componentStart = at + 1;
        }
    }
    return false;
}
