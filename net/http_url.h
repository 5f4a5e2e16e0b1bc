#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Where a request goes: plain HTTP or HTTPS to "host" or "host:port".
struct HttpOrigin {
    bool secure = false;
    std::string hostPort;

    uint16_t defaultPort() const { return secure ? 443 : 80; }
    // hostPort without its port.
    std::string host() const;
    // hostPort with the port always named, for messages.
    std::string hostWithPort() const;
    // "http://" or "https://" and hostPort.
    std::string url() const;
    bool operator==(const HttpOrigin&) const = default;
};

// "https://host[:port]", "http://host[:port]" or a bare "host[:port]", which
// stays plain HTTP. The scheme's letter case does not count.
HttpOrigin parseOrigin(const std::string& text);

struct HttpTarget {
    HttpOrigin origin;
    std::string path;  // from its '/', as it goes on the request line
};

// An http or https URL (without a scheme: plain HTTP) with a path; nothing
// for another scheme, no path, an empty host or a port outside 1-65535.
std::optional<HttpTarget> parseUrl(const std::string& url);

// Where a redirect's Location leads from `from`: an absolute URL, "//host/path",
// "/path" or a path relative to the folder of from's path. A control character
// or a space anywhere, another scheme or a bad authority gives nothing, with
// the reason in problem.
std::optional<HttpTarget> resolveLocation(const HttpTarget& from, const std::string& location,
                                          std::string& problem);

// Every byte outside the unreserved characters (letters, digits, "-._~")
// and '/' as %XX, so a file name with spaces, '%', '?' or line ends travels
// as that name and cannot reach beyond the request line.
std::string encodePath(const std::string& path);
