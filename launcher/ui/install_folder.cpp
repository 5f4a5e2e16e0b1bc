/*
 * Holds the text rules behind the install folder; it works on its arguments alone and never asks
 * the disk.
 */
#include "launcher/ui/install_folder.h"

#include "base/paths.h"
#include "base/text.h"

std::string installFolderFor(const std::string& picked, const std::string& clientSubfolder) {
    std::string folder = picked;
    // An empty pick gets no separator, so it does not turn into a path from the root.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder += '/';
    }
    if (folder.find(clientSubfolder) == std::string::npos) {
        folder += clientSubfolder;
    }
    return folder;
}

std::string shownInstallFolder(const std::string& installDir) {
    std::string shown = installDir;
    normalizeSeparators(shown, true);
    return shown;
}

std::string initialInstallFolder(const std::string& stored, const std::string& defaultFolder) {
    return stored.empty() ? defaultFolder : stored;
}

std::string freeSpaceText(std::optional<uint64_t> freeBytes) {
    float gib = static_cast<float>(static_cast<double>(freeBytes.value_or(UINT64_MAX)));
    const float perKib = 1.0f / 1024.0f;
    // Each factor is 2^-10, so 1610612736 bytes give 1.50GB. UINT64_MAX rounds to 2^64 as a float
    // and gives 2^34.
    gib = gib * perKib * perKib * perKib;
    return formatString("%.2fGB", static_cast<double>(gib));
}
