#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace platform {

// The values of one settings key, as the settings file holds them: one line
// per value, "text NAME VALUE" or "number NAME DECIMAL", names and texts with
// every byte below '!' and every '%' written as %XX. Lines that do not read
// are dropped, so a damaged file loses only what it damaged.
struct SettingsValues {
    std::map<std::string, std::string> texts;
    std::map<std::string, uint32_t> numbers;
};

SettingsValues parseSettingsText(const std::string& text);
std::string settingsText(const SettingsValues& values);

}  // namespace platform
