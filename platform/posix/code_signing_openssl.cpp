/*
 * Makes Ed25519 key pairs, signs statements, and signs files by appending a block to them.
 * signFile hashes the file without any earlier block, puts role and digest into a statement, has
 * signStatement sign it, and writes the block behind the signed bytes. The file is changed only in
 * that last step, so a bad key or an empty role leaves it as it was. Failures come back as false
 * with a message in error.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/code_signature.h"
#include "platform/code_signing.h"
#include "platform/files.h"
#include "platform/posix/embedded_signature.h"
#include "platform/posix/mapped_file.h"
#include "platform/posix/openssl_keys.h"

namespace platform {

namespace {

constexpr size_t kEd25519Length = 64;

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileClose>;

// Opens path emptied and ready for writing, or returns null. The mode is set on the open
// descriptor before any key bytes are written.
FilePtr createForWriting(const std::string& path, mode_t mode) {
    int descriptor =
        ::open(nativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (descriptor < 0) {
        return nullptr;
    }
    // An existing file keeps its old permissions through O_CREAT.
    ::fchmod(descriptor, mode);
    // From here the stream owns the descriptor, and closing the stream closes both. Only when
    // fdopen fails is the descriptor still ours to close.
    FilePtr file(::fdopen(descriptor, "w"));
    if (!file) {
        ::close(descriptor);
    }
    return file;
}

bool writeKey(const std::string& path, EVP_PKEY* key, bool isPrivate) {
    FilePtr file = createForWriting(path, isPrivate ? 0600 : 0644);
    if (!file) {
        return false;
    }
    int written = isPrivate
                      ? PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                      : PEM_write_PUBKEY(file.get(), key);
    // Output is buffered, so a full disk may show only when fclose flushes; its result therefore
    // counts. release() keeps FilePtr from closing the stream a second time. When writing failed,
    // fclose is skipped here and FilePtr closes the stream.
    return written == 1 && std::fclose(file.release()) == 0;
}

// Takes the reason from errno, so it has to run before another call changes that value.
std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

bool sign(EVP_PKEY* key, const std::string& text, std::string& signature) {
    MdCtxPtr context(EVP_MD_CTX_new());
    // Goes in as the room in the buffer and comes back as the number of bytes written, which is
    // why it is compared again after signing.
    size_t length = kEd25519Length;
    signature.resize(length);
    bool ok = context && EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key) == 1 &&
              EVP_DigestSign(context.get(), reinterpret_cast<uint8_t*>(signature.data()), &length,
                             reinterpret_cast<const uint8_t*>(text.data()), text.size()) == 1 &&
              length == kEd25519Length;
    ERR_clear_error();
    return ok;
}

// Cuts the file at signedLength, which removes an earlier block if there was one, and writes the
// new block from that offset. A short write counts as a failure.
bool replaceBlock(const std::string& path, size_t signedLength, const std::string& block) {
    int descriptor = ::open(nativePath(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    off_t end = static_cast<off_t>(signedLength);
    bool ok =
        ::ftruncate(descriptor, end) == 0 &&
        ::pwrite(descriptor, block.data(), block.size(), end) == static_cast<ssize_t>(block.size());
    // The close stands first so that it also runs when ok is already false.
    return ::close(descriptor) == 0 && ok;
}

}  // namespace

bool generateSigningKeys(const std::string& privateKeyPath, const std::string& publicKeyPath,
                         std::string& error) {
    PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    ERR_clear_error();
    if (!key) {
        error = "cannot generate an Ed25519 key";
        return false;
    }
    if (!writeKey(privateKeyPath, key.get(), true)) {
        error = systemError("cannot write", privateKeyPath);
        return false;
    }
    if (!writeKey(publicKeyPath, key.get(), false)) {
        error = systemError("cannot write", publicKeyPath);
        return false;
    }
    return true;
}

bool signStatement(const std::string& text, const std::string& privateKeyPath,
                   std::string& signedText, std::string& error) {
    PkeyPtr key = loadEd25519PrivateKey(privateKeyPath);
    if (!key) {
        error = "no Ed25519 private key in " + privateKeyPath;
        return false;
    }
    std::string signature;
    if (text.empty() || !sign(key.get(), text, signature)) {
        error = "signing failed";
        return false;
    }
    signedText = signedStatementText(text, signature);
    return true;
}

bool signFile(const std::string& filePath, const std::string& role,
              const std::string& privateKeyPath, std::string& error) {
    MappedFile file;
    if (!file.open(filePath)) {
        error = systemError("cannot read", filePath);
        return false;
    }
    auto old = embedded_signature::findBlock(file.data(), file.size());
    // For a file of 1000 bytes with a block of 300 behind them, this is 1000; without a block it
    // is the whole size. Signing again thus covers the same bytes as the first time.
    size_t signedLength = old ? old->signedLength : file.size();
    const std::string text = statementText({{"kind", kCodeStatementKind},
                                            {"role", role},
                                            {"sha256", sha256Hex(file.data(), signedLength)}});
    // The mapping has to go before replaceBlock shortens the file, since touching mapped pages
    // beyond the new end raises SIGBUS. Nothing below reads file.data().
    file.close();
    std::string statement;
    if (role.empty() || text.empty()) {
        error = "cannot sign " + filePath + " as \"" + role + "\"";
        return false;
    }
    if (!signStatement(text, privateKeyPath, statement, error)) {
        return false;
    }
    if (!replaceBlock(filePath, signedLength, embedded_signature::makeBlock(statement))) {
        error = systemError("cannot write", filePath);
        return false;
    }
    return true;
}

}  // namespace platform
