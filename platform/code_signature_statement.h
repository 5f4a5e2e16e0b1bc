#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The text that a publisher's signature covers, for code signatures and for
// channel metadata alike. One line per fact, LF line ends, the signature on
// the last line:
//
//   vela-signed-statement 1
//   kind: code
//   role: velaclient.exe
//   sha256: 64 lower-case hex digits
//   signature: 128 lower-case hex digits (Ed25519)
//
// The signature covers every byte before its line. Keys are lower-case
// letters, digits and "-", each at most once; values are printable ASCII. Texts that
// break any of these rules are refused as a whole, never half read.
namespace platform {

using StatementFields = std::vector<std::pair<std::string, std::string>>;

// Far above any statement we write; the bound is what keeps a hostile
// server's "signature" small.
inline constexpr size_t kMaxStatementLength = 4096;

struct SignedStatement {
    std::string signedText;  // the bytes the signature covers
    std::string signature;   // raw bytes
    StatementFields fields;

    // The value of a key, or empty when the statement has none.
    std::string value(const std::string& key) const;
};

// The header line and one "key: value" line per field: what a signer signs.
// Fields that break the rules above give an empty text.
std::string statementText(const StatementFields& fields);

// The statement as it is stored: text, then the signature line.
std::string signedStatementText(const std::string& text, const std::string& signature);

std::optional<SignedStatement> parseSignedStatement(const char* data, size_t size);

// ASCII letters compared without regard to case, as the engine lower-cases
// delivered names.
bool sameNameNoCase(const std::string& a, const std::string& b);

}  // namespace platform
