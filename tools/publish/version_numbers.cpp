/*
 * Numbers the items of a new version by finding each one by name in the previous version and
 * comparing its content and kind.
 */
#include "tools/publish/version_numbers.h"

#include <limits>
#include <unordered_map>

namespace {

bool isArchive(const FileItem& item) {
    return item.unzip == "1";
}

// Compares what unzip means, not its text, so going from "" to "0" raises no number.
bool sameKind(const FileItem& a, const FileItem& b) {
    return isArchive(a) == isArchive(b) && a.init == b.init;
}

}  // namespace

void assignVersions(std::vector<FileItem>& items, const std::vector<std::string>& md5s,
                    const std::vector<FileItem>& previous,
                    const std::function<std::string(const FileItem&)>& checkOf) {
    std::unordered_map<std::string, const FileItem*> earlier;
    for (const FileItem& item : previous) {
        // When a name occurs twice, emplace keeps the first item.
        earlier.emplace(item.name, &item);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        FileItem& item = items[i];
        auto found = earlier.find(item.name);
        if (found == earlier.end()) {
            item.version = 1;
            continue;
        }
        const FileItem& old = *found->second;
        std::string oldCheck = checkOf(old);
        // An empty oldCheck forces a raise: 7 becomes 8 even for equal bytes.
        bool unchanged = !oldCheck.empty() && oldCheck == md5s[i] && sameKind(old, item);
        // A number at its limit stays there: the check sum still tells.
        bool raise = !unchanged && old.version < std::numeric_limits<int32_t>::max();
        item.version = raise ? old.version + 1 : old.version;
    }
}
