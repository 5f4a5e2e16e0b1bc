#include "net/proxy_tunnel.h"

#include "base/log.h"
#include "net/http_response_head.h"

namespace {

// No tunnel answer needs more; a proxy that sends more is not one we can use.
constexpr int32_t kMaxHeadLines = 100;

TunnelOpen refused(HttpFailure kind, const HttpProxy& proxy, const std::string& target,
                   const std::string& why) {
    TunnelOpen result{kind, "proxy " + proxy.url() + " gave no tunnel to " + target + ": " + why};
    logError(MAIN, "%s", result.text.c_str());
    return result;
}

}  // namespace

TunnelOpen openTunnel(Connection& connection, const HttpProxy& proxy, const std::string& target,
                      int32_t timeoutMs) {
    std::string request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
    if (proxy.hasCredentials()) {
        request += "Proxy-Authorization: " + proxy.basicCredentials() + "\r\n";
    }
    request += "\r\n";
    const int32_t size = static_cast<int32_t>(request.size());
    if (connection.sendAll(request.data(), size) != size) {
        return refused(HttpFailure::kTransient, proxy, target, "cannot send the request");
    }
    char line[Connection::kLineBufferSize];
    int32_t length = connection.readLine(line, timeoutMs);
    if (length <= 0) {
        return refused(HttpFailure::kTransient, proxy, target, "no answer");
    }
    const StatusLine status = parseStatusLine(line);
    if (status.failure) {
        return refused(HttpFailure::kPermanent, proxy, target, "not an HTTP answer");
    }
    int32_t lines = 0;
    while ((length = connection.readLine(line, timeoutMs)) > 0 && ++lines < kMaxHeadLines) {
    }
    if (length != 0) {
        return refused(HttpFailure::kTransient, proxy, target,
                       "its answer was cut short or too long");
    }
    if (status.code == 407) {
        return refused(HttpFailure::kPermanent, proxy, target,
                       "HTTP 407, proxy authentication required");
    }
    if (status.code < 200 || status.code > 299) {
        const bool proxyTrouble = status.code >= 500 && status.code <= 599;
        return refused(proxyTrouble ? HttpFailure::kTransient : HttpFailure::kPermanent, proxy,
                       target, "HTTP " + std::to_string(status.code));
    }
    return {};
}
