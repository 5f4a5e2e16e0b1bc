/*
 * Keeps the values of each settings key in one text file below the user's configuration folder.
 * openUserSettings turns the key into a path, and the store it returns holds nothing but that
 * path. Each read loads and parses the whole file; each write loads it, changes one value and
 * replaces the file atomically. Texts and numbers sit in separate maps, so one name can exist in
 * both.
 */
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform/posix/config_folder.h"
#include "platform/posix/whole_file.h"
#include "platform/settings_store.h"
#include "platform/settings_text.h"

namespace platform {

namespace {

// "Software\Maker\Product\" lives in <config>/Maker/Product/: the first
// level of registry keys has no meaning in a configuration folder. Only
// plain folder names are kept, so a key cannot point outside the folder.
std::string settingsFilePath(const std::string& key, const std::string& configRoot) {
    std::string path = userConfigFolder(configRoot);
    std::string normal = key;
    std::replace(normal.begin(), normal.end(), '\\', '/');
    std::istringstream parts(normal);
    for (std::string part; std::getline(parts, part, '/');) {
        // A doubled separator gives an empty part, which is skipped. Software is dropped at any
        // depth and in any letter case: Software\A\software\B becomes A/B.
        if (part.empty() || part == "." || part == ".." ||
            ::strcasecmp(part.c_str(), "Software") == 0) {
            continue;
        }
        path += "/" + part;
    }
    return path + "/values.txt";
}

// A missing file gives an empty text, which is how a key that was never written reads.
std::string readWholeFile(const std::string& path) {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return text;
    }
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, count);
    }
    std::fclose(file);
    return text;
}

class FileSettingsStore : public SettingsStore {
  public:
    explicit FileSettingsStore(std::string path) : path_(std::move(path)) {}

    std::optional<std::string> readText(const std::string& name, size_t maxBytes) override {
        const SettingsValues values = load();
        const auto found = values.texts.find(name);
        if (found == values.texts.end()) {
            return std::nullopt;
        }
        // A longer value is cut, not refused: 300 bytes read with a limit of 255 give the first
        // 255.
        return found->second.substr(0, maxBytes);
    }

    std::optional<uint32_t> readNumber(const std::string& name) override {
        const SettingsValues values = load();
        const auto found = values.numbers.find(name);
        if (found == values.numbers.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    bool writeText(const std::string& name, const std::string& value) override {
        // Loading afresh keeps the file's other values, including those that another store on the
        // same key wrote before this call.
        SettingsValues values = load();
        values.texts[name] = value;
        return writeWholeFileAtomically(path_, settingsText(values));
    }

    bool writeNumber(const std::string& name, uint32_t value) override {
        SettingsValues values = load();
        values.numbers[name] = value;
        return writeWholeFileAtomically(path_, settingsText(values));
    }

  private:
    SettingsValues load() const { return parseSettingsText(readWholeFile(path_)); }

    const std::string path_;
};

}  // namespace

std::unique_ptr<SettingsStore> openUserSettings(const std::string& key,
                                                const std::string& configRoot) {
    return std::make_unique<FileSettingsStore>(settingsFilePath(key, configRoot));
}

}  // namespace platform
