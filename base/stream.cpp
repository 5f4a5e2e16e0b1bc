/*
 * Builds length-prefixed strings and text lines on the virtual read and write of a concrete
 * stream.
 */
#include "base/stream.h"

#include <algorithm>

std::string Stream::readShortString() {
    uint8_t length = 0;
    if (!read(1, &length)) {
        return {};
    }
    std::string text(length, '\0');
    if (length > 0 && !read(length, text.data())) {
        return {};
    }
    return text;
}

void Stream::writeShortString(std::string_view text, uint32_t maxLength) {
    // The 255 cap keeps the length within its one byte: 300 bytes with a maxLength of 1000 are cut
    // to 255.
    uint32_t length = std::min<uint32_t>({static_cast<uint32_t>(text.size()), maxLength, 255u});
    uint8_t lengthByte = static_cast<uint8_t>(length);
    // Check the room first so a string never lands half-written.
    if (writePosition() + 1 + length > size()) {
        return;
    }
    write(1, &lengthByte);
    if (length > 0) {
        write(length, text.data());
    }
}

std::string Stream::readLine() {
    std::string line;
    char c = 0;
    // The length is tested before reading, so a cut line loses no byte.
    while (line.size() < kMaxLineLength && read(1, &c)) {
        if (c == '\n') {
            break;
        }
        // Dropped wherever it stands: "a\rb\n" reads as "ab".
        if (c == '\r') {
            continue;
        }
        line.push_back(c);
    }
    return line;
}
