/*
 * Returns an empty text when the path holds a loadable Ed25519 public key; opening the file first
 * lets a missing or unreadable one report the system's own reason.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/posix/openssl_keys.h"
#include "platform/publisher_key.h"

namespace platform {

std::string publisherKeyProblem(const std::string& path) {
    FILE* file = std::fopen(nativePath(path).c_str(), "rb");
    if (!file) {
        return std::strerror(errno);
    }
    std::fclose(file);
    return loadEd25519PublicKey(path) ? "" : "not an Ed25519 public key";
}

}  // namespace platform
