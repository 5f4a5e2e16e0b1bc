/*
 * Keeps settings in two maps, one for texts and one for numbers, so code written against
 * platform::SettingsStore runs without a real store behind it. Both maps are public, so a test can
 * plant a value or look at one directly.
 */
#pragma once

#include <map>
#include <string>

#include "platform/settings_store.h"

// A settings store in memory.
class MemorySettings : public platform::SettingsStore {
  public:
    std::optional<std::string> readText(const std::string& name, size_t maxBytes) override {
        const auto found = texts.find(name);
        if (found == texts.end()) {
            return std::nullopt;
        }
        // The cut counts bytes, not characters, so a long UTF-8 text can end in the middle of a
        // character.
        return found->second.substr(0, maxBytes);
    }
    std::optional<uint32_t> readNumber(const std::string& name) override {
        const auto found = numbers.find(name);
        if (found == numbers.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    bool writeText(const std::string& name, const std::string& value) override {
        texts[name] = value;
        return true;
    }
    bool writeNumber(const std::string& name, uint32_t value) override {
        numbers[name] = value;
        return true;
    }

    std::map<std::string, std::string> texts;
    std::map<std::string, uint32_t> numbers;
};
