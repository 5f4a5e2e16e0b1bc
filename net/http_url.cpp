/*
 * Splits URLs into an origin and a path, follows redirect references and escapes paths for the
 * request line. parseOrigin only strips the scheme and checks nothing else; parseUrl and
 * resolveLocation pass the remainder to splitAuthority, which separates the path and validates
 * host and port. A caller that uses parseOrigin alone therefore gets an unchecked hostPort.
 */
#include "net/http_url.h"

#include <cstdlib>

#include "base/text.h"
#include "net/net_address.h"
#include "platform/socket.h"

namespace {

constexpr char kHttp[] = "http://";
constexpr char kHttps[] = "https://";

// substr stops at the end of a shorter text, which then simply compares unequal.
bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    return equalsNoCase(text.substr(0, prefix.size()), prefix);
}

bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// A name or an IPv4 address, or an IPv6 address in brackets.
bool isUsableHost(const std::string& host) {
    if (!host.empty() && host.front() == '[') {
        // A lone "[" already fails the test for ']', so size() - 2 cannot wrap below zero.
        return host.back() == ']' && platform::parseIpv6(host.substr(1, host.size() - 2));
    }
    return !host.empty() && host.find_first_of(":[]") == std::string::npos;
}

// A host, then optionally ':' and a decimal port from 1 to 65535.
bool isUsableAuthority(const std::string& hostPort) {
    const size_t colon = NetAddress::portSeparator(hostPort);
    if (!isUsableHost(hostPort.substr(0, colon))) {
        return false;
    }
    if (colon == std::string::npos) {
        return true;
    }
    const std::string port = hostPort.substr(colon + 1);
    // The digit test keeps out signs and blanks that strtoul would accept, and five digits cannot
    // overflow it. A longer port is refused even if its extra digits are leading zeros.
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const unsigned long number = std::strtoul(port.c_str(), nullptr, 10);
    return number >= 1 && number <= 65535;
}

// Splits "host[:port]/path"; false without a usable authority.
bool splitAuthority(const std::string& rest, bool secure, bool pathNeeded, HttpTarget& target) {
    const size_t slash = rest.find('/');
    if (slash == std::string::npos && pathNeeded) {
        return false;
    }
    // target is filled before the authority is checked, so its contents count only when the result
    // is true.
    target.origin = {secure, rest.substr(0, slash)};
    target.path = slash == std::string::npos ? std::string("/") : rest.substr(slash);
    return isUsableAuthority(target.origin.hostPort);
}

bool hasBlankOrControl(const std::string& text) {
    for (unsigned char c : text) {
        // c is unsigned, so bytes from 0x80 up, as in UTF-8 text, are not mistaken for control
        // characters.
        if (c <= ' ' || c == 0x7F) {
            return true;
        }
    }
    return false;
}

std::string folderOf(const std::string& path) {
    // The query goes first because it may contain a '/' of its own. "/game/v1/s3ver.dat?x=1" gives
    // "/game/v1/".
    const std::string withoutQuery = path.substr(0, path.find('?'));
    return withoutQuery.substr(0, withoutQuery.rfind('/') + 1);
}

}  // namespace

std::string HttpOrigin::host() const {
    return NetAddress::hostOf(hostPort);
}

std::string HttpOrigin::hostWithPort() const {
    return NetAddress::portSeparator(hostPort) == std::string::npos
               ? hostPort + ":" + std::to_string(defaultPort())
               : hostPort;
}

std::string HttpOrigin::url() const {
    return (secure ? kHttps : kHttp) + hostPort;
}

HttpOrigin parseOrigin(const std::string& text) {
    if (startsWithNoCase(text, kHttps)) {
        // sizeof counts the terminating null character, hence the - 1.
        return {true, text.substr(sizeof(kHttps) - 1)};
    }
    if (startsWithNoCase(text, kHttp)) {
        return {false, text.substr(sizeof(kHttp) - 1)};
    }
    return {false, text};
}

std::optional<HttpTarget> parseUrl(const std::string& url) {
    HttpOrigin origin = parseOrigin(url);
    HttpTarget target;
    if (origin.hostPort.find("://") != std::string::npos ||
        !splitAuthority(origin.hostPort, origin.secure, true, target)) {
        return std::nullopt;
    }
    return target;
}

std::optional<HttpTarget> resolveLocation(const HttpTarget& from, const std::string& location,
                                          std::string& problem) {
    if (location.empty()) {
        problem = "has no Location";
        return std::nullopt;
    }
    if (hasBlankOrControl(location)) {
        problem = "has a Location with a space or a control character";
        return std::nullopt;
    }
    // The fragment is dropped only after the check above, which therefore covers it too.
    const std::string reference = location.substr(0, location.find('#'));
    HttpTarget target;
    bool usable = true;
    if (startsWithNoCase(reference, kHttp) || startsWithNoCase(reference, kHttps)) {
        HttpOrigin origin = parseOrigin(reference);
        usable = splitAuthority(origin.hostPort, origin.secure, false, target);
    } else if (reference.rfind("//", 0) == 0) {
        // Without a scheme of its own, the reference keeps the one of the request that was
        // redirected. This case must come before the '/' test below, which would take "//host" for
        // a path.
        usable = splitAuthority(reference.substr(2), from.origin.secure, false, target);
    } else if (reference.find(':') < reference.find('/')) {
        // A ':' before the first '/' ends a scheme, also when there is no '/' at all, as in
        // "javascript:alert(1)". In "/a:b" the slash comes first and the text is a path.
        problem = "redirects to another scheme";
        return std::nullopt;
    } else {
        target.origin = from.origin;
        target.path = reference[0] == '/' ? reference : folderOf(from.path) + reference;
    }
    if (!usable) {
        problem = "has a Location without a usable host and port";
        return std::nullopt;
    }
    return target;
}

std::string encodePath(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    // Unsigned, so that c >> 4 stays within 0 to 15 as an index into kHex: byte 0xE5 gives "%E5".
    // '%' is escaped as well, so an already encoded "%20" would become "%2520".
    for (unsigned char c : path) {
        if (isUnreserved(c) || c == '/') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}
