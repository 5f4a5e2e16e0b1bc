#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/paths.h"
#include "base/text.h"
#include "platform/posix/config_folder.h"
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
    normalizeSeparators(normal, true);
    for (const std::string& part : splitText(normal, "/")) {
        if (part.empty() || part == "." || part == ".." || equalsNoCase(part, "Software")) {
            continue;
        }
        path += "/" + part;
    }
    return path + "/values.txt";
}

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

// A temporary file, flushed to the disk, then renamed over the old one.
bool writeWholeFileAtomically(const std::string& path, const std::string& text) {
    if (!makeParentDirs(path)) {
        return false;
    }
    const std::string temporary = path + ".new";
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return false;
    }
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count <= 0) {
            break;
        }
        written += static_cast<size_t>(count);
    }
    const bool complete = written == text.size() && ::fsync(descriptor) == 0;
    ::close(descriptor);
    if (!complete || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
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
