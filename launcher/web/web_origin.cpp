/*
 * Reduces an address to scheme, host and port, and keeps the list of origins whose documents may
 * call the script bridge. webOriginOf() evens out letter case, non-ASCII host names and default
 * ports, and gives nothing for an address it does not accept. Such an address is skipped when the
 * list is built and refused when a document is checked.
 */
#include "launcher/web/web_origin.h"

#include <algorithm>
#include <cstdlib>

#include "base/text.h"
#include "launcher/web/punycode.h"

namespace {

constexpr uint16_t kHttpPort = 80;
constexpr uint16_t kHttpsPort = 443;

// The scheme in lower case and where the authority starts, for "http://"
// and "https://" only.
std::optional<std::pair<std::string, size_t>> schemeOf(const std::string& url) {
    const size_t colon = url.find("://");
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    std::string scheme = url.substr(0, colon);
    toLowerInPlace(scheme);
    if (scheme != "http" && scheme != "https") {
        return std::nullopt;
    }
    return std::make_pair(scheme, colon + 3);
}

std::optional<uint16_t> portOf(const std::string& digits, const std::string& scheme) {
    if (digits.empty()) {
        return scheme == "https" ? kHttpsPort : kHttpPort;
    }
    // At most five digits reach strtol, so the value cannot exceed 99999 and never overflows.
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const long port = std::strtol(digits.c_str(), nullptr, 10);
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(port);
}

// A host name label by label in its ASCII form; letters' case is ignored
// in ASCII only.
std::optional<std::string> asciiHost(const std::string& host) {
    if (host.empty() || host.find_first_of(" \t\\%@[]/?#") != std::string::npos) {
        return std::nullopt;
    }
    std::string ascii;
    for (const std::string& label : splitText(host, ".")) {
        std::optional<std::string> encoded = punycodeLabel(label);
        if (!encoded) {
            return std::nullopt;
        }
        ascii += (ascii.empty() ? "" : ".") + *encoded;
    }
    // A final dot is put back, so example.com. and example.com do not compare equal.
    if (host.back() == '.') {
        ascii += '.';
    }
    toLowerInPlace(ascii);
    return ascii;
}

}  // namespace

std::optional<WebOrigin> webOriginOf(const std::string& url) {
    const auto scheme = schemeOf(url);
    if (!scheme) {
        return std::nullopt;
    }
    const size_t start = scheme->second;
    const size_t end = url.find_first_of("/?#\\", start);
    const std::string authority =
        url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if ((end != std::string::npos && url[end] == '\\') ||
        authority.find('@') != std::string::npos) {
        return std::nullopt;
    }
    std::string host = authority;
    std::string port;
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    // A colon inside brackets belongs to an IPv6 address. In [::1]:8080 the last colon follows the
    // bracket and starts the port; in [::1] it does not, so the port stays empty and the scheme's
    // default applies.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    std::optional<std::string> hostText;
    if (!host.empty() && host.front() == '[') {
        if (host.back() != ']' ||
            host.find_first_not_of("[]0123456789abcdefABCDEF:.") != std::string::npos) {
            return std::nullopt;
        }
        toLowerInPlace(host);
        hostText = host;
    } else {
        hostText = asciiHost(host);
    }
    const std::optional<uint16_t> portNumber = portOf(port, scheme->first);
    if (!hostText || !portNumber) {
        return std::nullopt;
    }
    return WebOrigin{scheme->first, *hostText, *portNumber};
}

void ScriptOrigins::allow(const std::string& url) {
    if (std::optional<WebOrigin> origin = webOriginOf(url)) {
        origins_.push_back(*origin);
    }
}

void ScriptOrigins::allowList(const std::string& list) {
    // Each item is a copy because trimming changes it. Without the trim, a space after the comma
    // would become part of the scheme and the entry would be dropped.
    for (std::string item : splitText(list, ",")) {
        trimSpaces(item);
        allow(item);
    }
}

bool ScriptOrigins::allows(const std::string& documentUrl) const {
    const std::optional<WebOrigin> origin = webOriginOf(documentUrl);
    return origin && std::find(origins_.begin(), origins_.end(), *origin) != origins_.end();
}
