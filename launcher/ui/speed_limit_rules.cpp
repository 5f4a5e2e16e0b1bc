/*
 * Turns typed speed limits into a number from 0 to kMaxKB and numbers back into text. The
 * functions keep no state, and fromText undoes the commas groupedText puts in.
 */
#include "launcher/ui/speed_limit_rules.h"

#include <cctype>

uint32_t SpeedLimitRules::fromText(const std::string& text) {
    std::string digits;
    for (const char c : text) {
        if (c != ',') {
            digits += c;
        }
    }
    size_t at = 0;
    // The cast matters: isspace and isdigit are undefined for negative char values, which
    // non-ASCII bytes can be.
    while (at < digits.size() && std::isspace(static_cast<unsigned char>(digits[at]))) {
        ++at;
    }
    bool negative = false;
    if (at < digits.size() && (digits[at] == '-' || digits[at] == '+')) {
        negative = digits[at] == '-';
        ++at;
    }
    // Counting stops once the number is past the cap: only "fits" matters.
    uint64_t value = 0;
    for (; at < digits.size() && std::isdigit(static_cast<unsigned char>(digits[at])); ++at) {
        // The check before multiplying keeps value at 999999 or less, so a number of any length
        // cannot overflow.
        if (value <= kMaxKB) {
            value = value * 10 + static_cast<uint64_t>(digits[at] - '0');
        }
    }
    if (value > kMaxKB || (negative && value != 0)) {
        return kMaxKB;
    }
    return static_cast<uint32_t>(value);
}

std::string SpeedLimitRules::groupedText(uint32_t kb) {
    const std::string digits = std::to_string(kb);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: 99999 gets it at i = 2.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped;
}

std::string SpeedLimitRules::plainText(uint32_t kb) {
    return std::to_string(kb);
}
