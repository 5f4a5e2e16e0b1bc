/*
 * Splits a file into signed bytes and the statement appended to them, and builds the bytes to
 * append. The trailer has a fixed length and comes last, so findBlock reads backwards from the
 * end, while makeBlock writes the same fields forwards. Neither checks the signature itself.
 */
#include "platform/posix/embedded_signature.h"

#include <cstring>

#include "platform/code_signature_statement.h"

namespace platform::embedded_signature {

namespace {

uint32_t readBigEndian32(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           uint32_t{bytes[3]};
}

}  // namespace

std::optional<Block> findBlock(const uint8_t* data, size_t size) {
    if (size < kTrailerLength) {
        return std::nullopt;
    }
    const uint8_t* trailer = data + size - kTrailerLength;
    const uint8_t zeros[3] = {};
    if (std::memcmp(trailer + 8, kSignatureMagic, kMagicLength) != 0 ||
        trailer[0] != kEd25519Statement || std::memcmp(trailer + 1, zeros, 3) != 0) {
        return std::nullopt;
    }
    const size_t statementLength = readBigEndian32(trailer + 4);
    // Subtracting the trailer first is safe from wrapping because of the size check above, and
    // this bound does the same for signedLength below.
    if (statementLength > kMaxStatementLength || statementLength > size - kTrailerLength) {
        return std::nullopt;
    }
    const size_t signedLength = size - kTrailerLength - statementLength;
    // With a 41-byte trailer, 1241 bytes and a length field of 200 give 1241 - 41 - 200 = 1000
    // signed bytes. The statement pointer refers into data and lives no longer than it.
    return Block{signedLength, reinterpret_cast<const char*>(data + signedLength), statementLength};
}

std::string makeBlock(const std::string& statement) {
    std::string block = statement;
    block.push_back(static_cast<char>(kEd25519Statement));
    block.append(3, '\0');
    const size_t length = statement.size();
    // Highest byte first, to match readBigEndian32: 300 becomes 0, 0, 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8) {
        block.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    block.append(kSignatureMagic, kMagicLength);
    return block;
}

}  // namespace platform::embedded_signature
