#pragma once

#include <cstdint>
#include <string>

struct ServerFileFacts {
    std::string md5;     // of the bytes as installed
    std::string sha256;  // likewise, for a file delivered as is only
    uint64_t installedSize = 0;
    uint64_t publishedSize = 0;
};

enum class Transport { kPacked, kAsIs };

// Writes the file that the server delivers for the installed bytes at
// sourcePath: LZMA-packed (lzma_alone_encoder.h) or a copy. A packed file
// larger than clients unpack is refused, as is a source that grows or
// shrinks while it is read.
bool writeServerFile(const std::string& sourcePath, Transport transport,
                     const std::string& targetPath, ServerFileFacts& facts, std::string& error);
