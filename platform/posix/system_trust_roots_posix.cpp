#include "platform/system_trust_roots.h"

namespace platform {

// OpenSSL's default paths are the distribution's own store.
std::vector<std::string> systemTrustRoots() {
    return {};
}

}  // namespace platform
