/*
 * Turns single lines and header values of an HTTP response into numbers and strings, refusing what
 * does not match in full. The status line reports a refusal through a log text, the header split
 * through false, and the numeric parsers through an empty optional. Content-Length and
 * Content-Range share readDecimal, which moves a position forward so that the caller can check
 * what follows the digits.
 */
#include "net/http_response_head.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "base/text.h"

StatusLine parseStatusLine(const std::string& line) {
    std::string rest = line;
    std::string version;
    if (!splitFirst(rest, " ", version)) {
        return {0, "Read command line mactch space err"};
    }
    if (version != "HTTP/1.0" && version != "HTTP/1.1") {
        return {0, "GET HTTP HEAD ERR"};
    }
    std::string code;
    if (!splitFirst(rest, " ", code)) {
        return {0, "Read command line mactch space 2 err"};
    }
    // A code that is not a number becomes 0 and still counts as accepted, with a null failure. The
    // clamp keeps 99999999999 at INT32_MAX instead of letting the cast wrap.
    long value = std::strtol(code.c_str(), nullptr, 10);
    return {static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX)), nullptr};
}

bool splitHeaderLine(const std::string& line, std::string& name, std::string& value) {
    // value starts as the whole line and loses the name in the split, so it is overwritten even
    // when the result is false.
    value = line;
    if (!splitFirst(value, ":", name)) {
        return false;
    }
    trimSpaces(name);
    trimSpaces(value);
    return true;
}

namespace {

constexpr uint64_t kLargestLength = INT64_MAX;
constexpr int kMaxChunkSizeDigits = 15;  // 60 bits

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads decimal digits at text[at...]; nothing when there are none or the
// value passes kLargestLength.
std::optional<uint64_t> readDecimal(const std::string& text, size_t& at) {
    size_t start = at;
    uint64_t value = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        uint64_t digit = static_cast<uint64_t>(text[at] - '0');
        // Tests before multiplying, so value cannot overflow. With 922337203685477580 read, a next
        // digit 7 still fits (the bound is the same number), while 8 lowers the bound to
        // 922337203685477579 and is refused.
        if (value > (kLargestLength - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    if (at == start) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<uint64_t> parseContentLength(const std::string& value) {
    size_t at = 0;
    std::optional<uint64_t> length = readDecimal(value, at);
    // An overflow stops at the offending digit and fails here too. An empty value passes this
    // test, but length is already empty then.
    if (at != value.size()) {
        return std::nullopt;
    }
    return length;
}

std::optional<uint64_t> parseChunkSize(const std::string& line) {
    uint64_t size = 0;
    size_t at = 0;
    for (; at < line.size() && hexValue(line[at]) >= 0; ++at) {
        // Index 15 is a sixteenth digit. Leading zeros count as digits, too.
        if (at == kMaxChunkSizeDigits) {
            return std::nullopt;
        }
        size = size * 16 + static_cast<uint64_t>(hexValue(line[at]));
    }
    if (at == 0) {
        return std::nullopt;
    }
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    // "5 ;name" arrives here at the ';', "5g" at the 'g' and "0x5" at the 'x'; the last two are
    // refused.
    if (at < line.size() && line[at] != ';') {
        return std::nullopt;
    }
    return size;
}

std::optional<ContentRange> parseContentRange(const std::string& value) {
    const std::string unit = "bytes ";
    if (value.compare(0, unit.size(), unit) != 0) {
        return std::nullopt;
    }
    size_t at = unit.size();
    ContentRange range;
    auto first = readDecimal(value, at);
    // The bounds test must come before value[at++], which also steps over the separator to the
    // next number.
    if (!first || at >= value.size() || value[at++] != '-') {
        return std::nullopt;
    }
    auto last = readDecimal(value, at);
    if (!last || at >= value.size() || value[at++] != '/') {
        return std::nullopt;
    }
    auto total = readDecimal(value, at);
    // last is inclusive, so 5-9/10 ends on the final byte of ten and 5-10/10 lies beyond it.
    if (!total || at != value.size() || *first > *last || *last >= *total) {
        return std::nullopt;
    }
    return ContentRange{*first, *last, *total};
}
