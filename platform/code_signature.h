#pragma once

#include <string>

// Trust in delivered programs and libraries: a file is trusted only when it
// carries a valid code signature made by the publisher whose public key the
// deployment configures (publisherKeyPath: a PEM file). Without a configured
// key nothing is trusted. On Linux the signature is embedded at the end of
// the file (see posix/embedded_signature.h); a signed program or library
// still runs and loads as before.
namespace platform {

bool verifyCodeSignature(const std::string& filePath, const std::string& publisherKeyPath);

}  // namespace platform
