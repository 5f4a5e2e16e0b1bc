#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Layout of a signature appended to a file, after the way Linux kernel modules
// carry theirs:
//
//   [signed bytes][signed statement][trailer]
//   trailer: kind (1 byte, 2 = Ed25519 statement), 3 zero bytes,
//            statement length (32-bit big-endian), kSignatureMagic
//
// The statement (code_signature_statement.h) names the file's role and the
// SHA-256 of the signed bytes, and carries the signature over itself.
// Loaders of ELF files ignore bytes past the sections, so signed programs
// and libraries still work. Files signed before statements named a role end
// in another magic and are not recognised.
namespace platform::embedded_signature {

constexpr uint8_t kEd25519Statement = 2;
constexpr char kSignatureMagic[] = "~Vela signed statement appended~\n";
constexpr size_t kMagicLength = sizeof kSignatureMagic - 1;
constexpr size_t kTrailerLength = 8 + kMagicLength;

struct Block {
    size_t signedLength;  // bytes covered by the statement's digest
    const char* statement;
    size_t statementLength;
};

// The signature block at the end of the data, if there is one.
std::optional<Block> findBlock(const uint8_t* data, size_t size);

// The bytes to append after the signed bytes.
std::string makeBlock(const std::string& statement);

}  // namespace platform::embedded_signature
