/*
 * Computes MD5 digests as hexadecimal text through OpenSSL's EVP interface, for files, lists of
 * files and bytes in memory. Files go block by block through one context, with the stop flag
 * looked at between blocks, and a list runs that same reader on several threads. An empty optional
 * means stopped, while an empty string means OpenSSL reported a failure.
 */
#include "base/md5.h"

#include <openssl/evp.h>

#include <memory>

#include "base/parallel_indices.h"
#include "base/vfile.h"

namespace {

// Large enough that the digest, not the read calls, sets the pace; the block
// size has no effect on the result.
constexpr size_t kReadBlockSize = 256 * 1024;

// More readers than this gain little on one disk.
constexpr unsigned kMostParallelFiles = 4;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

// The high four bits come first, so the byte 0xD4 becomes "d4" and the 16 bytes of an MD5 become
// 32 characters.
std::string toHex(const unsigned char* bytes, unsigned int count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (unsigned int i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace

std::string md5OfFile(const std::string& path) {
    return *md5OfFileUnlessStopped(path, StopFlag());
}

std::optional<std::string> md5OfFileUnlessStopped(const std::string& path, const StopFlag& stop) {
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
        return std::string();
    }
    VFile file;
    if (file.open(path, VFile::kRead)) {
        auto block = std::make_unique_for_overwrite<unsigned char[]>(kReadBlockSize);
        while (size_t got = file.readBlock(block.get(), kReadBlockSize)) {
            // Checked after each read that brought bytes, so an empty or unopened file never gets
            // here and yields its digest even when stop is raised.
            if (stop.raised()) {
                return std::nullopt;
            }
            EVP_DigestUpdate(context.get(), block.get(), got);
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &digestLength) != 1) {
        return std::string();
    }
    return toHex(digest, digestLength);
}

std::optional<std::vector<std::string>> md5OfFiles(const std::vector<std::string>& paths,
                                                   const StopFlag& stop) {
    std::vector<std::optional<std::string>> digests(paths.size());
    // Each call writes only its own slot of a vector that already has its full size, so no lock is
    // needed. After a stop the remaining files are still visited, but each gives up at its first
    // block.
    forEachIndexInParallel(paths.size(), kMostParallelFiles,
                           [&](size_t i) { digests[i] = md5OfFileUnlessStopped(paths[i], stop); });
    std::vector<std::string> all;
    for (std::optional<std::string>& digest : digests) {
        if (!digest) {
            return std::nullopt;
        }
        all.push_back(std::move(*digest));
    }
    return all;
}

std::string md5OfData(const void* data, size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(data, size, digest, &digestLength, EVP_md5(), nullptr) != 1) {
        return {};
    }
    return toHex(digest, digestLength);
}

struct Md5Digest::Context {
    DigestContext digest{EVP_MD_CTX_new()};
};

Md5Digest::Md5Digest() : context_(std::make_unique<Context>()) {
    reset();
}

// Defined here because destroying the unique_ptr needs the complete Context, which the header only
// declares.
Md5Digest::~Md5Digest() = default;

void Md5Digest::reset() {
    EVP_DigestInit_ex(context_->digest.get(), EVP_md5(), nullptr);
}

void Md5Digest::add(const void* data, size_t size) {
    EVP_DigestUpdate(context_->digest.get(), data, size);
}

std::string Md5Digest::finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    const bool done = EVP_DigestFinal_ex(context_->digest.get(), digest, &digestLength) == 1;
    // A finalised context takes no more data until it is initialised again, so this runs on
    // failure too.
    reset();
    return done ? toHex(digest, digestLength) : std::string();
}
