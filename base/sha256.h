#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/stop_flag.h"

// A SHA-256 digest in its 32 bytes, as chunk names are made from it.
using Sha256 = std::array<uint8_t, 32>;

Sha256 sha256Of(const void* data, size_t size);

// 64 lower-case hexadecimal digits.
std::string sha256Hex(const Sha256& digest);

// The digest of the file's bytes; a file that cannot be opened contributes no
// bytes.
Sha256 sha256OfFile(const std::string& path);
// The same, or nothing when stop was raised before the last byte was read.
std::optional<Sha256> sha256OfFileUnlessStopped(const std::string& path, const StopFlag& stop);

// The SHA-256 of bytes that arrive in pieces.
class Sha256Digest {
  public:
    Sha256Digest();
    ~Sha256Digest();
    Sha256Digest(const Sha256Digest&) = delete;
    Sha256Digest& operator=(const Sha256Digest&) = delete;

    // Starts over, forgetting every byte added.
    void reset();
    void add(const void* data, size_t size);
    // The digest of the bytes added so far; the digest starts over after.
    Sha256 finish();

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};
