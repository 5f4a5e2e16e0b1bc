#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The log server's wire format: a 12-byte little-endian header (text length,
// category, level) and the line text with its CR LF, no NUL. One line per
// datagram; the datagram is at most 2048 bytes, so longer lines are cut.
constexpr size_t kLogDatagramSize = 2048;
constexpr size_t kLogDatagramHeaderSize = 12;
constexpr size_t kLogDatagramTextMax = kLogDatagramSize - kLogDatagramHeaderSize;

std::string buildLogDatagram(int32_t category, int32_t level, const std::string& line);

struct LogDatagram {
    uint32_t category;
    uint32_t level;
    std::string text;
};

// Nothing for a datagram shorter than its header or whose length field
// claims more text than it carries; bytes after the stated length are ignored.
std::optional<LogDatagram> parseLogDatagram(const char* data, size_t size);
