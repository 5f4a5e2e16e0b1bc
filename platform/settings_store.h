#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The per-user store of a program's own values under one key, the way the
// Windows registry keeps them: named text values and named 32-bit numbers,
// kept apart (a text and a number may share a name). Every write reaches
// the disk before it returns and survives a crash half-way.
class SettingsStore {
  public:
    virtual ~SettingsStore() = default;

    // Nothing when the value is missing. Texts are cut to maxBytes.
    virtual std::optional<std::string> readText(const std::string& name, size_t maxBytes) = 0;
    virtual std::optional<uint32_t> readNumber(const std::string& name) = 0;
    // False when the store cannot be written.
    virtual bool writeText(const std::string& name, const std::string& value) = 0;
    virtual bool writeNumber(const std::string& name, uint32_t value) = 0;
};

// The store of key (a registry key path such as "Software\Maker\Product\").
// On POSIX systems a small text file under the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config); configRoot replaces that folder.
std::unique_ptr<SettingsStore> openUserSettings(const std::string& key,
                                                const std::string& configRoot = "");

}  // namespace platform
