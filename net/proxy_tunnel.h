#pragma once

#include <cstdint>
#include <string>

#include "net/connection.h"
#include "net/http_failure.h"
#include "net/proxy_url.h"

struct TunnelOpen {
    HttpFailure failure = HttpFailure::kNone;
    // Why not, naming the proxy by its url(); empty on success.
    std::string text;
};

// Asks the proxy at the other end of connection for a tunnel to target
// ("host:port") with CONNECT, with the proxy's credentials when it has
// some. On success the connection leads to target from then on, ready for
// TLS. A refusal is permanent, except an answer of the 5xx kind, which a
// proxy gives when it cannot reach the target for now.
TunnelOpen openTunnel(Connection& connection, const HttpProxy& proxy, const std::string& target,
                      int32_t timeoutMs);
