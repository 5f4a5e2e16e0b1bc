#pragma once

#include <string>

namespace platform {

// Why the file at path cannot serve as a publisher's public key: empty when
// it holds an Ed25519 public key in PEM form, otherwise an English cause
// such as "No such file or directory" or "not an Ed25519 public key". Lets a
// program refuse a wrong key before it fetches anything.
std::string publisherKeyProblem(const std::string& path);

}  // namespace platform
