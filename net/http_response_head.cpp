#include "net/http_response_head.h"

#include <algorithm>
#include <climits>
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
    long value = std::strtol(code.c_str(), nullptr, 10);
    return {static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX)), nullptr};
}

bool splitHeaderLine(const std::string& line, std::string& name, std::string& value) {
    value = line;
    if (!splitFirst(value, ":", name)) {
        return false;
    }
    trimSpaces(name);
    trimSpaces(value);
    return true;
}

std::optional<uint32_t> parseContentLength(const std::string& value) {
    if (value.empty() ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    uint64_t length = std::strtoull(value.c_str(), nullptr, 10);
    if (length > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(length);
}
