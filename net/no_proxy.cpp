/*
 * Decides whether a host is exempt from the proxy by walking the comma-separated list until an
 * entry matches. The host is lower-cased, loses one trailing dot and is parsed once as an address.
 * That result picks the rule for every entry but "*": an address is compared by prefix bits, a
 * name by its domain suffix.
 */
#include "net/no_proxy.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "base/text.h"
#include "platform/socket.h"

namespace {

using IpBytes = std::array<uint8_t, 16>;

// An IPv4 address fills only the first 4 bytes, so bits must be compared before bytes; otherwise
// it could match an IPv6 address that starts alike.
struct IpAddress {
    IpBytes bytes{};
    int bits = 0;  // 32 or 128
};

std::optional<IpAddress> parseIpv4(const std::string& text) {
    IpAddress address;
    address.bits = 32;
    size_t start = 0;
    for (size_t part = 0; part < 4; ++part) {
        // The last part takes all the remaining text, so in "1.2.3.4.5" it is "4.5" and the digit
        // check refuses it.
        const size_t end = part == 3 ? text.size() : text.find('.', start);
        const std::string digits = text.substr(start, end - start);
        if (end == std::string::npos || digits.empty() || digits.size() > 3 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        const long value = std::strtol(digits.c_str(), nullptr, 10);
        if (value > 255) {
            return std::nullopt;
        }
        address.bytes[part] = static_cast<uint8_t>(value);
        start = end + 1;
    }
    return address;
}

std::optional<IpAddress> parseIp(const std::string& text) {
    if (std::optional<IpAddress> v4 = parseIpv4(text)) {
        return v4;
    }
    std::optional<platform::IpEndpoint> v6 = platform::parseIpv6(text);
    if (!v6) {
        return std::nullopt;
    }
    return IpAddress{v6->address, 128};
}

// Compares bit by bit from the highest. With 9 bits it checks all of byte 0 and then only the mask
// 0x80 of byte 1; with 0 bits every pair matches.
bool samePrefix(const IpBytes& a, const IpBytes& b, int bits) {
    for (int bit = 0; bit < bits; ++bit) {
        const int mask = 0x80 >> (bit % 8);
        if ((a[bit / 8] & mask) != (b[bit / 8] & mask)) {
            return false;
        }
    }
    return true;
}

// "address" or "address/bits"; an entry that is not an address matches no
// address.
bool ipEntryMatches(const std::string& entry, const IpAddress& host) {
    const size_t slash = entry.find('/');
    // Without a slash the length is npos, so the whole entry is parsed as the address.
    std::optional<IpAddress> network = parseIp(entry.substr(0, slash));
    if (!network || network->bits != host.bits) {
        return false;
    }
    int bits = host.bits;
    if (slash != std::string::npos) {
        const std::string digits = entry.substr(slash + 1);
        if (digits.empty() || digits.size() > 3 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        bits = std::atoi(digits.c_str());
        if (bits > host.bits) {
            return false;
        }
    }
    return samePrefix(network->bytes, host.bytes, bits);
}

// Removes one dot at each end at most, so ".example.com" and "example.com." become the same name.
std::string withoutDots(std::string name) {
    if (!name.empty() && name.front() == '.') {
        name.erase(0, 1);
    }
    if (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    toLowerInPlace(name);
    return name;
}

bool nameEntryMatches(const std::string& entry, const std::string& host) {
    const std::string domain = withoutDots(entry);
    // An entry of nothing but dots, such as ".", ends up empty and must match no host rather than
    // every one.
    if (domain.empty() || host == domain) {
        return !domain.empty();
    }
    return host.size() > domain.size() &&
           host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

}  // namespace

bool noProxyMatches(const std::string& list, const std::string& host) {
    std::string name = host;
    if (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    toLowerInPlace(name);
    const std::optional<IpAddress> address = parseIp(name);
    for (std::string entry : splitText(list, ",")) {
        trimSpaces(entry);
        if (entry == "*") {
            return true;
        }
        if (!entry.empty() &&
            (address ? ipEntryMatches(entry, *address) : nameEntryMatches(entry, name))) {
            return true;
        }
    }
    return false;
}
