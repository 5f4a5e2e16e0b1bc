#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where a web document comes from: scheme, host and port, as browsers
// compare them to decide what may reach what. Only http and https
// addresses have one here; every other scheme (file, data, about,
// javascript) is nobody's origin.
struct WebOrigin {
    std::string scheme;  // "http" or "https"
    // Lower case; a host in other scripts in its ASCII ("xn--") form, an
    // IPv6 address with its brackets.
    std::string host;
    uint16_t port = 0;  // the scheme's default when the address names none

    bool operator==(const WebOrigin& other) const {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

// The origin of an absolute address, or of an origin text such as
// "https://example.com:8443". Nothing for an address with user name or
// password (so "https://good@evil" cannot pass for "good"), with a
// backslash, percent sign or blank in its host, or with a port out of range.
std::optional<WebOrigin> webOriginOf(const std::string& url);

// The origins whose top-level documents may use window.external.
class ScriptOrigins {
  public:
    // Adds url's origin; an address without one adds nothing.
    void allow(const std::string& url);
    // Each origin of a comma-separated list, blanks around each ignored.
    void allowList(const std::string& list);
    bool allows(const std::string& documentUrl) const;

  private:
    std::vector<WebOrigin> origins_;
};
