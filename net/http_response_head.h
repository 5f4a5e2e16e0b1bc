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

// Only plain decimal digits that fit in 63 bits make a length: a sign, other
// characters or an overflow would otherwise turn into a wrong body size.
std::optional<uint64_t> parseContentLength(const std::string& value);

// The size of a chunk from its size line: hexadecimal digits only, then
// optionally spaces and a ';' extension, which is skipped. Anything else, or a
// size beyond 60 bits, is no size at all; a wrong size must never pass for the
// last chunk.
std::optional<uint64_t> parseChunkSize(const std::string& line);

// "bytes FIRST-LAST/TOTAL" with FIRST <= LAST < TOTAL; an unknown total ("*")
// is refused, as a resumed body is only trusted when it names its whole size.
struct ContentRange {
    uint64_t first = 0;
    uint64_t last = 0;
    uint64_t total = 0;
};
std::optional<ContentRange> parseContentRange(const std::string& value);
