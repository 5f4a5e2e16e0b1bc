#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/stop_flag.h"

// MD5 of the file's bytes as 32 lower-case hexadecimal digits. A file that
// cannot be opened contributes no bytes, so the result is the MD5 of nothing.
std::string md5OfFile(const std::string& path);
// The same, or nothing when stop was raised before the last byte was read.
std::optional<std::string> md5OfFileUnlessStopped(const std::string& path, const StopFlag& stop);

// md5OfFile of each path, several files read at the same time: one thread per
// core, up to four, each with one read block, so memory does not grow with
// the files' sizes or number. Nothing when stop was raised before all were read.
std::optional<std::vector<std::string>> md5OfFiles(const std::vector<std::string>& paths,
                                                   const StopFlag& stop = StopFlag());

// The same for bytes in memory.
std::string md5OfData(const void* data, size_t size);

// The MD5 of bytes that arrive in pieces.
class Md5Digest {
  public:
    Md5Digest();
    ~Md5Digest();
    Md5Digest(const Md5Digest&) = delete;
    Md5Digest& operator=(const Md5Digest&) = delete;

    // Starts over, forgetting every byte added.
    void reset();
    void add(const void* data, size_t size);
    // The digest of the bytes added since the last reset, as md5OfData gives
    // it; the digest starts over after.
    std::string finish();

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};
