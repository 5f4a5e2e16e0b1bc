/*
 * Packs a log line behind three 32-bit fields and unpacks it again. Both directions shift single
 * bytes instead of copying integers, so the layout does not depend on the host's byte order.
 */
#include "base/log_datagram.h"

#include <algorithm>

namespace {

void putLittleEndian(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

uint32_t getLittleEndian(const char* data) {
    uint32_t value = 0;
    // Starts at the highest byte, so 2c 00 00 00 reads as 0x2c, which is 44.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(data[i]);
    }
    return value;
}

}  // namespace

std::string buildLogDatagram(int32_t category, int32_t level, const std::string& line) {
    const size_t length = std::min(line.size(), kLogDatagramTextMax);
    std::string datagram;
    datagram.reserve(kLogDatagramHeaderSize + length);
    putLittleEndian(datagram, static_cast<uint32_t>(length));
    putLittleEndian(datagram, static_cast<uint32_t>(category));
    putLittleEndian(datagram, static_cast<uint32_t>(level));
    datagram.append(line, 0, length);
    return datagram;
}

std::optional<LogDatagram> parseLogDatagram(const char* data, size_t size) {
    if (size < kLogDatagramHeaderSize) {
        return std::nullopt;
    }
    const uint32_t length = getLittleEndian(data);
    // The check above keeps the subtraction from wrapping. Adding the header size to a length near
    // 0xffffffff instead could wrap where size_t has 32 bits.
    if (length > size - kLogDatagramHeaderSize) {
        return std::nullopt;
    }
    return LogDatagram{getLittleEndian(data + 4), getLittleEndian(data + 8),
                       std::string(data + kLogDatagramHeaderSize, length)};
}
