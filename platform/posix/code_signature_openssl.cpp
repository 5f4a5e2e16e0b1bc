/*
 * Checks signed statements and the signatures embedded in program files against an Ed25519
 * publisher key. For a file, verifiedCodeRole maps it, finds the block, parses the statement in
 * it, and compares kind, role, signature and digest. Only when all of them hold does it return the
 * role, which verifyCodeSignature then compares with the expected one, letter case aside.
 */
#include <openssl/err.h>
#include <openssl/evp.h>

#include "platform/code_signature.h"
#include "platform/posix/embedded_signature.h"
#include "platform/posix/mapped_file.h"
#include "platform/posix/openssl_keys.h"

namespace platform {

namespace {

bool verifyWithKey(EVP_PKEY* key, const SignedStatement& statement) {
    MdCtxPtr context(EVP_MD_CTX_new());
    const auto* signature = reinterpret_cast<const uint8_t*>(statement.signature.data());
    const auto* text = reinterpret_cast<const uint8_t*>(statement.signedText.data());
    // The digest argument stays null because Ed25519 does its own hashing. The calls are compared
    // with 1, since OpenSSL reports a mismatch as 0 and some other failures as negative numbers,
    // which would pass as true.
    bool valid = context &&
                 EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key) == 1 &&
                 EVP_DigestVerify(context.get(), signature, statement.signature.size(), text,
                                  statement.signedText.size()) == 1;
    // A failed check leaves entries in the thread's OpenSSL error queue, where a later caller
    // could take them for its own.
    ERR_clear_error();
    return valid;
}

}  // namespace

bool verifyStatement(const SignedStatement& statement, const std::string& publisherKeyPath) {
    if (publisherKeyPath.empty()) {
        return false;
    }
    PkeyPtr key = loadEd25519PublicKey(publisherKeyPath);
    return key && verifyWithKey(key.get(), statement);
}

std::string sha256Hex(const uint8_t* data, size_t size) {
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) != 1) {
        ERR_clear_error();
        return {};
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xBA becomes "ba".
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 0xF]);
    }
    return hex;
}

std::optional<std::string> verifiedCodeRole(const std::string& filePath,
                                            const std::string& publisherKeyPath) {
    MappedFile file;
    if (!file.open(filePath)) {
        return std::nullopt;
    }
    auto block = embedded_signature::findBlock(file.data(), file.size());
    if (!block) {
        return std::nullopt;
    }
    auto statement = parseSignedStatement(block->statement, block->statementLength);
    // The digest covers only the first signedLength bytes, as the block cannot contain a hash of
    // itself.
    if (!statement || statement->value("kind") != kCodeStatementKind ||
        statement->value("role").empty() || !verifyStatement(*statement, publisherKeyPath) ||
        statement->value("sha256") != sha256Hex(file.data(), block->signedLength)) {
        return std::nullopt;
    }
    return statement->value("role");
}

bool verifyCodeSignature(const std::string& filePath, const std::string& expectedRole,
                         const std::string& publisherKeyPath) {
    std::optional<std::string> role = verifiedCodeRole(filePath, publisherKeyPath);
    return role && sameNameNoCase(*role, expectedRole);
}

}  // namespace platform
