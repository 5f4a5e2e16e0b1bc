#include "net/proxy_url.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "base/text.h"
#include "net/http_url.h"
#include "net/net_address.h"

namespace {

// A '%' without two hex digits after it stays as it is.
std::string percentDecoded(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += static_cast<char>(parseHex(text.substr(i + 1, 2)));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string percentEncoded(const std::string& text) {
    std::string encoded = encodePath(text);
    for (size_t at = encoded.find('/'); at != std::string::npos; at = encoded.find('/', at)) {
        encoded.replace(at, 1, "%2F");
    }
    return encoded;
}

std::string base64(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
        const size_t count = std::min<size_t>(3, bytes.size() - i);
        if (count > 1) {
            group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        }
        if (count > 2) {
            group |= static_cast<uint8_t>(bytes[i + 2]);
        }
        for (size_t digit = 0; digit < 4; ++digit) {
            encoded += digit <= count ? kDigits[(group >> (18 - 6 * digit)) & 0x3F] : '=';
        }
    }
    return encoded;
}

}  // namespace

std::string HttpProxy::url() const {
    return "http://" + hostPort;
}

std::string HttpProxy::urlWithCredentials() const {
    if (!hasCredentials()) {
        return url();
    }
    return "http://" + percentEncoded(user) + ":" + percentEncoded(password) + "@" + hostPort;
}

std::string HttpProxy::basicCredentials() const {
    return "Basic " + base64(user + ":" + password);
}

std::optional<HttpProxy> parseProxyUrl(const std::string& text, std::string& problem) {
    std::string rest = text;
    trimSpaces(rest);
    const size_t scheme = rest.find("://");
    if (scheme != std::string::npos) {
        if (!equalsNoCase(rest.substr(0, scheme), "http")) {
            problem = "only http:// proxies are supported, not " + rest.substr(0, scheme) + "://";
            return std::nullopt;
        }
        rest.erase(0, scheme + 3);
    }
    rest = rest.substr(0, rest.find('/'));
    HttpProxy proxy;
    const size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        const std::string userInfo = rest.substr(0, at);
        const size_t colon = userInfo.find(':');
        proxy.user = percentDecoded(userInfo.substr(0, colon));
        proxy.password =
            colon == std::string::npos ? std::string() : percentDecoded(userInfo.substr(colon + 1));
        rest.erase(0, at + 1);
    }
    proxy.hostPort = NetAddress::portSeparator(rest) == std::string::npos
                         ? rest + ":" + std::to_string(kDefaultProxyPort)
                         : rest;
    if (!parseUrl(proxy.url() + "/")) {
        problem = "the proxy's host or port is not usable (" + rest + ")";
        return std::nullopt;
    }
    return proxy;
}
