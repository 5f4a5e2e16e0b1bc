/*
 * Writes and parses signed statements: a fixed header line, "key: value" lines, and a last line
 * with the signature in hex. The signer builds the text with statementText, signs it, and appends
 * the signature with signedStatementText; parseSignedStatement takes the result apart again. Both
 * directions apply the same rules to keys, values and duplicates. Parsing checks form only;
 * whether the signature matches the text is not decided here.
 */
#include "platform/code_signature_statement.h"

#include <algorithm>

namespace platform {

namespace {

constexpr char kHeader[] = "vela-signed-statement 1\n";
constexpr char kSignatureKey[] = "signature";
// Counted in decoded bytes, so the hex value has 128 digits.
constexpr size_t kSignatureLength = 64;
constexpr size_t kMaxFields = 16;

// Without colons or spaces in a key, the first ": " of a line is where the key ends.
bool isKey(const std::string& key) {
    return !key.empty() && key.size() <= 32 && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// Printable ASCII only; a line break in a value would otherwise begin another field. Bytes above
// 0x7E fail whether char is signed or not. An empty value passes.
bool isValue(const std::string& value) {
    return value.size() <= 1024 &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // Upper-case digits are refused, so a signature has just one accepted spelling.
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::optional<std::string> fromHex(const std::string& hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = hexDigit(hex[i]);
        int low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // For "4a" this is 4 * 16 + 10 = 74.
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

std::string toHex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    // As a signed char, a byte from 0x80 up would be negative and index outside the digits.
    for (unsigned char byte : bytes) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0xF]);
    }
    return hex;
}

// "key: value" into its parts; false for anything else.
bool splitLine(const std::string& line, std::string& key, std::string& value) {
    // Splits at the first separator: "a: b: c" gives key "a" and value "b: c".
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) {
        return false;
    }
    key = line.substr(0, colon);
    value = line.substr(colon + 2);
    return isKey(key) && isValue(value);
}

bool hasKey(const StatementFields& fields, const std::string& key) {
    return std::any_of(fields.begin(), fields.end(),
                       [&](const auto& field) { return field.first == key; });
}

}  // namespace

std::string SignedStatement::value(const std::string& key) const {
    for (const auto& [name, text] : fields) {
        if (name == key) {
            return text;
        }
    }
    // A missing key and an empty value look the same to the caller.
    return {};
}

// Returns an empty string when a field breaks the rules, so callers have to check before signing.
// The signature key is refused because the parser takes it as the end of the statement.
std::string statementText(const StatementFields& fields) {
    std::string text = kHeader;
    StatementFields seen;
    for (const auto& [key, value] : fields) {
        if (!isKey(key) || key == kSignatureKey || !isValue(value) || hasKey(seen, key)) {
            return {};
        }
        seen.emplace_back(key, value);
        text += key + ": " + value + "\n";
    }
    return seen.size() <= kMaxFields ? text : std::string();
}

std::string signedStatementText(const std::string& text, const std::string& signature) {
    return text + kSignatureKey + ": " + toHex(signature) + "\n";
}

std::optional<SignedStatement> parseSignedStatement(const char* data, size_t size) {
    const std::string text(data, size);
    const size_t headerLength = sizeof kHeader - 1;
    if (size > kMaxStatementLength || text.compare(0, headerLength, kHeader) != 0 || text.empty() ||
        text.back() != '\n') {
        return std::nullopt;
    }
    SignedStatement statement;
    size_t at = headerLength;
    while (at < text.size()) {
        // The text is known to end in a line break, so one is always found.
        const size_t end = text.find('\n', at);
        std::string key;
        std::string value;
        if (!splitLine(text.substr(at, end - at), key, value) || hasKey(statement.fields, key)) {
            return std::nullopt;
        }
        if (key == kSignatureKey) {
            std::optional<std::string> signature = fromHex(value);
            // The signature line has to be the last, or text after it would be accepted without
            // being signed.
            if (end + 1 != text.size() || !signature || signature->size() != kSignatureLength) {
                return std::nullopt;
            }
            // Keeps the exact bytes before the signature line, header and final line break
            // included, since the signature was made over those and not over the parsed fields.
            statement.signedText = text.substr(0, at);
            statement.signature = *signature;
            return statement;
        }
        // Tested after the signature branch, so a full 16 fields may still be followed by the
        // signature line.
        if (statement.fields.size() == kMaxFields) {
            return std::nullopt;
        }
        statement.fields.emplace_back(key, value);
        at = end + 1;
    }
    // The lines ran out without a signature.
    return std::nullopt;
}

// Folds only A to Z, so the result does not depend on the locale; other bytes have to match
// exactly.
bool sameNameNoCase(const std::string& a, const std::string& b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace platform
