#include "platform/posix/embedded_signature.h"

#include <cstring>

namespace platform::embedded_signature {

namespace {

uint32_t readBigEndian32(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           uint32_t{bytes[3]};
}

}  // namespace

std::optional<Block> findBlock(const uint8_t* data, size_t size) {
    if (size < kTrailerLength + kEd25519Length) {
        return std::nullopt;
    }
    const uint8_t* trailer = data + size - kTrailerLength;
    if (std::memcmp(trailer + 8, kSignatureMagic, kMagicLength) != 0 || trailer[0] != kEd25519 ||
        readBigEndian32(trailer + 4) != kEd25519Length) {
        return std::nullopt;
    }
    size_t signedLength = size - kTrailerLength - kEd25519Length;
    return Block{signedLength, data + signedLength, kEd25519Length};
}

std::string makeBlock(const uint8_t* signature, size_t length) {
    std::string block(reinterpret_cast<const char*>(signature), length);
    block.push_back(static_cast<char>(kEd25519));
    block.append(3, '\0');
    for (int shift = 24; shift >= 0; shift -= 8) {
        block.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    block.append(kSignatureMagic, kMagicLength);
    return block;
}

}  // namespace platform::embedded_signature
