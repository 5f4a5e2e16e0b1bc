#pragma once

#include <string>
#include <vector>

namespace platform {

// The root certificates (DER) the system trusts for servers and that a TLS
// library does not find on its own: on Windows those of the ROOT store, the
// machine's and the user's; none on systems whose roots sit in the files
// OpenSSL reads by default.
std::vector<std::string> systemTrustRoots();

}  // namespace platform
