/*
 * Mixes the input four bytes at a time into a 32-bit value, folds in the one to three bytes left
 * over, then scrambles the result once more. The arithmetic relies on unsigned wraparound, and
 * changing the order of any steps changes the hashes.
 */
#include "net/events/super_fast_hash.h"

namespace {

// Put together from single bytes, so the result does not depend on the host's byte order and data
// needs no alignment.
uint32_t read16(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8;
}

// The published code reads tail bytes through signed char, so bytes from
// 0x80 up count as negative numbers.
uint32_t signedByte(uint8_t byte) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
}

}  // namespace

uint32_t superFastHash(const void* data, size_t length) {
    if (!data || length == 0) {
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t hash = static_cast<uint32_t>(length);
    for (size_t blocks = length / 4; blocks > 0; --blocks, bytes += 4) {
        hash += read16(bytes);
        uint32_t mixed = (read16(bytes + 2) << 11) ^ hash;
        hash = (hash << 16) ^ mixed;
        hash += hash >> 11;
    }
    switch (length % 4) {
        case 3:
            hash += read16(bytes);
            hash ^= hash << 16;
            hash ^= signedByte(bytes[2]) << 18;
            hash += hash >> 11;
            break;
        case 2:
            hash += read16(bytes);
            hash ^= hash << 11;
            hash += hash >> 17;
            break;
        case 1:
            // For the single byte 0xFF the hash starts at 1, adding -1 makes it 0, and the
            // remaining steps keep it 0.
            hash += signedByte(bytes[0]);
            hash ^= hash << 10;
            hash += hash >> 1;
            break;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 4;
    hash += hash >> 17;
    hash ^= hash << 25;
    hash += hash >> 6;
    return hash;
}
