#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Pieces of an HTTP/1.x response head, as VHttp reads it line by line.

struct StatusLine {
    int32_t code = 0;
    // The log text when the line is refused; null when it was accepted.
    const char* failure = nullptr;
};

// "HTTP/1.0" or "HTTP/1.1", a space, the code, a space and a reason phrase
// (which may be empty but its space may not be missing).
StatusLine parseStatusLine(const std::string& line);

// Name and value around the first ':', each without surrounding spaces;
// false for a line without ':'.
bool splitHeaderLine(const std::string& line, std::string& name, std::string& value);

// Only plain decimal digits that fit in 32 bits make a length: a sign, other
// characters or an overflow would otherwise turn into a wrong body size.
std::optional<uint32_t> parseContentLength(const std::string& value);
