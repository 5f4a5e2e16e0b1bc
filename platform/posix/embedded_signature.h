#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Layout of a signature appended to a file, after the way Linux kernel modules
// carry theirs:
//
//   [signed bytes][signature][trailer]
//   trailer: algorithm (1 byte, 1 = Ed25519), 3 zero bytes,
//            signature length (32-bit big-endian), kSignatureMagic
//
// The signature covers every byte before it. Loaders of ELF files ignore
// bytes past the sections, so signed programs and libraries still work.
namespace platform::embedded_signature {

constexpr uint8_t kEd25519 = 1;
constexpr size_t kEd25519Length = 64;
constexpr char kSignatureMagic[] = "~Vela signature appended~\n";
constexpr size_t kMagicLength = sizeof kSignatureMagic - 1;
constexpr size_t kTrailerLength = 8 + kMagicLength;

struct Block {
    size_t signedLength;  // bytes covered by the signature
    const uint8_t* signature;
    size_t signatureLength;
};

// The Ed25519 signature block at the end of the data, if there is one.
std::optional<Block> findBlock(const uint8_t* data, size_t size);

// The bytes to append after the signed bytes.
std::string makeBlock(const uint8_t* signature, size_t length);

}  // namespace platform::embedded_signature
