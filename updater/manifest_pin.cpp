/*
 * Finds a program's item by name and compares MD5s.
 */
#include "updater/manifest_pin.h"

#include "base/md5.h"
#include "base/paths.h"
#include "base/text.h"

bool matchesManifestItem(const std::string& filePath, const std::vector<FileItem>& items) {
    const std::string name = fileNamePart(filePath);
    for (const FileItem& item : items) {
        if (item.path.empty() && equalsNoCase(fileNamePart(item.file), name)) {
            // The first item with this name decides; an empty or different MD5 refuses the file
            // without trying later items.
            return !item.check.empty() && equalsNoCase(md5OfFile(filePath), item.check);
        }
    }
    return false;
}
