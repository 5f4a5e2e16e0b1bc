#include "platform/system_proxy.h"

// Here a proxy is chosen with the environment's http_proxy and its kin,
// which the portable code reads itself.
namespace platform {

SystemProxy userSystemProxy() {
    return {};
}

}  // namespace platform
