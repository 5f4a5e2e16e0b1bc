#pragma once

#include <optional>
#include <string>

// A forward proxy for HTTP, as a proxy URL names it. The credentials are
// sent to the proxy and nowhere else: url() leaves them out, so it is what
// messages and log lines show.
struct HttpProxy {
    std::string hostPort;  // the port always named
    std::string user;      // percent-decoded
    std::string password;  // percent-decoded

    // "http://host:port"
    std::string url() const;
    bool hasCredentials() const { return !user.empty() || !password.empty(); }
    // The value of a Proxy-Authorization header: "Basic " and the base64 of
    // "user:password".
    std::string basicCredentials() const;
    // url() with the credentials, percent-encoded, for an engine that takes
    // the proxy as one URL. Never to be logged.
    std::string urlWithCredentials() const;
    bool operator==(const HttpProxy&) const = default;
};

// "[http://][user[:password]@]host[:port][/]". Without a port the proxy
// listens on kDefaultProxyPort, as curl assumes. Another scheme (socks,
// https) or an unusable host or port gives nothing, with the reason in
// problem, which never repeats the credentials.
std::optional<HttpProxy> parseProxyUrl(const std::string& text, std::string& problem);

constexpr unsigned kDefaultProxyPort = 1080;
