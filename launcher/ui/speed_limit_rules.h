#pragma once

#include <cstdint>
#include <string>

// The speed limit fields of the settings dialog and the exit prompt: what
// they show and what a typed text is worth, in KiB/s.
class SpeedLimitRules {
  public:
    static constexpr uint32_t kMaxKB = 99999;

    // Thousands separators are dropped, then the leading decimal number
    // counts (blanks and a sign before it allowed, anything after it
    // ignored); no number gives 0, i.e. no limit. A number that does not fit
    // below 100000 when taken as unsigned, a negative one included, gives
    // kMaxKB.
    static uint32_t fromText(const std::string& text);
    // The settings field's text: digits grouped by thousands ("1,000").
    static std::string groupedText(uint32_t kb);
    // The exit prompt's text: plain digits.
    static std::string plainText(uint32_t kb);
};
