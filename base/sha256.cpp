/*
 * Computes SHA-256 with OpenSSL's EVP functions, in one call for a buffer or step by step for data
 * in pieces. Files go through the stepwise digest block by block, so memory use does not grow with
 * their size.
 */
#include "base/sha256.h"

#include <openssl/evp.h>

#include <vector>

#include "base/vfile.h"

namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

Sha256 sha256Of(const void* data, size_t size) {
    Sha256 digest{};
    unsigned int length = 0;
    EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

std::string sha256Hex(const Sha256& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

Sha256 sha256OfFile(const std::string& path) {
    // The dereference relies on this flag never being raised: the result is empty only after a
    // stop.
    return *sha256OfFileUnlessStopped(path, StopFlag());
}

std::optional<Sha256> sha256OfFileUnlessStopped(const std::string& path, const StopFlag& stop) {
    constexpr size_t kBlockBytes = 256 * 1024;
    Sha256Digest digest;
    VFile file;
    if (file.open(path, VFile::kRead)) {
        std::vector<char> block(kBlockBytes);
        while (size_t got = file.readBlock(block.data(), block.size())) {
            // Checked once per block, after the read and before hashing, so a stop takes effect
            // within one block of 256 KiB.
            if (stop.raised()) {
                return std::nullopt;
            }
            digest.add(block.data(), got);
        }
    }
    return digest.finish();
}

struct Sha256Digest::Context {
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> digest{EVP_MD_CTX_new()};
};

Sha256Digest::Sha256Digest() : context_(std::make_unique<Context>()) {
    EVP_DigestInit_ex(context_->digest.get(), EVP_sha256(), nullptr);
}

// Defined here because unique_ptr needs the complete Context to delete it, and the header only
// declares that type.
Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::reset() {
    EVP_DigestInit_ex(context_->digest.get(), EVP_sha256(), nullptr);
}

void Sha256Digest::add(const void* data, size_t size) {
    EVP_DigestUpdate(context_->digest.get(), data, size);
}

Sha256 Sha256Digest::finish() {
    Sha256 digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->digest.get(), digest.data(), &length);
    // A finalized context takes no more data until it is initialized again, so this makes the
    // object ready for the next add().
    reset();
    return digest;
}
