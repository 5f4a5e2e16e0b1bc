#pragma once

#include <memory>
#include <string>
#include <vector>

class Stream;

// A read-only INI reader. Names compare without regard to letter case;
// repeated sections and keys are all kept, and lookups find the first.
class IniItem {
  public:
    IniItem(std::string key, std::string value) : key(std::move(key)), value(std::move(value)) {}

    std::string key;
    std::string value;
};

class IniField {
  public:
    explicit IniField(std::string name) : name(std::move(name)) {}

    std::string name;
    std::vector<IniItem> items;
};

class IniFile {
  public:
    // Appends the sections found in the stream (never clears), so a second
    // parse keeps the older sections first. A null stream changes nothing.
    void parse(Stream* stream);
    // The value of the first matching key in the first matching section, or
    // the empty string.
    std::string get(const std::string& section, const std::string& key) const;

    std::vector<std::unique_ptr<IniField>> sections;
};
