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
    if (folder.back() != '/' && folder.back() != '\\') {
        folder += '/';
    }
    return folder + localFileName(item);
}

// Read in place: every manifest and record item passes here twice, so the
// check must not cost a copy and a list of components each time.
bool leavesLocalFolder(const std::string& value) {
    if (value.find_first_of(":\"") != std::string::npos) {
        return true;
    }
    size_t start = 0;
    for (;;) {
        const size_t end = value.find_first_of("/\\", start);
        const size_t length = (end == std::string::npos ? value.size() : end) - start;
        if (value.compare(start, length, "..") == 0) {
            return true;
        }
        if (end == std::string::npos) {
            return false;
        }
        start = end + 1;
    }
}
