/*
 * Splits address text into host and port and turns the host into an IPv4 address. setAddress
 * stores the parts and clears resolved_; resolve then fills address_, from a dotted quad directly
 * or else by name lookup, and sets resolved_ only on success. A failed lookup blocks the calling
 * thread through all its pauses.
 */
#include "net/net_address.h"

#include <cstdlib>

#include "base/log.h"
#include "base/thread_if.h"

NetAddress::NetAddress(int32_t defaultPort) : port_(defaultPort) {}

size_t NetAddress::portSeparator(const std::string& text) {
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        // When ']' ends the text, close + 1 equals its size, which compare accepts, and the empty
        // rest is not ":". A missing ']' counts as no port.
        const bool portFollows = close != std::string::npos && text.compare(close + 1, 1, ":") == 0;
        return portFollows ? close + 1 : std::string::npos;
    }
    const size_t colon = text.find(':');
    // A second ':' marks a bare IPv6 address, so "2001:db8::7" has no port while "example:8080"
    // has its separator at 7.
    const bool onlyColon =
        colon != std::string::npos && text.find(':', colon + 1) == std::string::npos;
    return onlyColon ? colon : std::string::npos;
}

std::string NetAddress::hostOf(const std::string& text) {
    // With no separator the length is npos, which takes the whole text.
    const std::string host = text.substr(0, portSeparator(text));
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

void NetAddress::setAddress(const std::string& text) {
    size_t colon = portSeparator(text);
    host_ = hostOf(text);
    if (colon != std::string::npos) {
        // Leading digits only, like atol, but saturating instead of overflowing.
        int32_t port = static_cast<int32_t>(std::strtol(text.c_str() + colon + 1, nullptr, 10));
        // Zero covers "example:" and "example:abc", where no digits are read. port_ then keeps its
        // earlier value, be it the default or the port of a previous address.
        if (port != 0) {
            port_ = port;
        } else {
            log(NETWORK, ERR, "Incorrect Port");
        }
    }
    resolved_ = false;
}

void NetAddress::resolve() {
    if (resolved_) {
        return;
    }
    if (parseDottedQuad(host_, address_)) {
        resolved_ = true;
        return;
    }
    for (int tries = 0; tries < kResolveTries; ++tries) {
        if (auto found = platform::resolveIpv4(host_)) {
            address_ = *found;
            resolved_ = true;
            return;
        }
        // Also sleeps after the last try, so failure takes at least 10 x 300 ms. resolved_ stays
        // false, and the next call goes through all the tries again.
        sleepMs(kResolveRetryMs);
    }
    log(NETWORK, ERR, "gethostbyname error: %s", host_.c_str());
}

std::string NetAddress::ipString() {
    resolve();
    return platform::ipv4Text(address_);
}

platform::Ipv4Endpoint NetAddress::endpoint() const {
    return {address_, static_cast<uint16_t>(port_)};
}

bool NetAddress::parseDottedQuad(const std::string& text, uint32_t& address) {
    const char* at = text.c_str();
    if (*at == '\0' || *at == '\t' || *at == ' ') {
        return false;
    }
    uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        // strtoul skips leading blanks, so without this check "1. 2.3.4" would pass.
        if (*at == '\t' || *at == ' ') {
            return false;
        }
        char* end = nullptr;
        unsigned long number = std::strtoul(at, &end, 10);
        bool outer = part == 0 || part == 3;
        char expectedEnd = part < 3 ? '.' : '\0';
        if (end == at || number > 255 || (outer && number == 0) || *end != expectedEnd) {
            return false;
        }
        value = value << 8 | static_cast<uint32_t>(number);
        at = end + 1;
    }
    // Written only on success; after a refusal the caller's value is unchanged.
    address = value;
    return true;
}
