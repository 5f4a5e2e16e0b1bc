#include "engine/file_item.h"

#include <cctype>

#include "base/paths.h"
#include "base/text.h"

int32_t decimalValue(const std::string& text) {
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

bool leavesLocalFolder(const std::string& value) {
    if (value.find_first_of(":\"") != std::string::npos) {
        return true;
    }
    std::string components = value;
    normalizeSeparators(components, true);
    for (const std::string& component : splitText(components, "/")) {
        if (component == "..") {
            return true;
        }
    }
    return false;
}
