/*
 * Reads Param.ini whole, splits its text into a key-value map and returns the launcher address
 * from it. The text is logged on the way, with secrets masked in the log only.
 */
#include "launcher/web/launcher_param_file.h"

#include <vector>

#include "base/log.h"
#include "base/parameter_mask.h"
#include "base/vfile.h"

namespace {

// Gives one part more than there are separators, empty ones included: "a,,b" gives "a", "" and
// "b", and an empty text gives one empty part.
std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

std::map<std::string, std::string> parseLauncherParams(const std::string& text) {
    std::map<std::string, std::string> params;
    for (const std::string& entry : splitAt(text, ',')) {
        const std::vector<std::string> parts = splitAt(entry, '&');
        if (parts.size() >= 2) {
            params[parts[0]] = parts[1];
        }
    }
    return params;
}

std::string launcherUrlFromParamFile(const std::string& folder) {
    VFile file;
    if (!file.open(folder + "/Param.ini", VFile::kRead)) {
        // Leaves before the log line, so a missing file logs nothing.
        return std::string();
    }
    const RefPtr<MemStream> contents = file.readAll();
    // A failed read counts as empty text, which holds no key.
    const std::string text =
        contents ? std::string(contents->data(), contents->size()) : std::string();
    log(MAIN, INFO, "strParam:%s", maskSecretParameters(text).c_str());
    const std::map<std::string, std::string> params = parseLauncherParams(text);
    const auto url = params.find("LauncherUrl");
    return url == params.end() ? std::string() : url->second;
}
