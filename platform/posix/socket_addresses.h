/*
 * Converts between IpEndpoint and the system's socket address structures, and builds name lookup
 * and the query for a bound port on those conversions. Ports are in host order in an IpEndpoint
 * and in network order in the system's structures; address bytes are copied as they stand. The
 * family decides whether 16 or 4 address bytes count. Failures come back as an empty list or an
 * empty optional.
 */
#pragma once

// Address conversions and lookups on the BSD socket structures, which Winsock
// names alike, so win32/socket_win32.cpp shares them. Included after the
// system's socket headers (<netdb.h> and <arpa/inet.h>, or <ws2tcpip.h>).

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/socket.h"

namespace platform::socket_addresses {

// Clears the storage first, so that fields not set here, such as the IPv6 scope, are zero. The
// result is the length of the structure actually filled, which the system calls take beside the
// address.
inline socklen_t toSockaddr(const IpEndpoint& endpoint, sockaddr_storage& storage) {
    storage = {};
    if (endpoint.family == IpFamily::kV6) {
        auto& address = reinterpret_cast<sockaddr_in6&>(storage);
        address.sin6_family = AF_INET6;
        std::memcpy(&address.sin6_addr, endpoint.address.data(), 16);
        address.sin6_port = htons(endpoint.port);
        return sizeof address;
    }
    auto& address = reinterpret_cast<sockaddr_in&>(storage);
    address.sin_family = AF_INET;
    std::memcpy(&address.sin_addr, endpoint.address.data(), 4);
    address.sin_port = htons(endpoint.port);
    return sizeof address;
}

// Families other than the two IP ones give nothing. The IPv4 branch relies on the family a fresh
// IpEndpoint starts with.
inline std::optional<IpEndpoint> fromSockaddr(const sockaddr* found) {
    IpEndpoint endpoint;
    if (found->sa_family == AF_INET6) {
        const auto* address = reinterpret_cast<const sockaddr_in6*>(found);
        endpoint.family = IpFamily::kV6;
        std::memcpy(endpoint.address.data(), &address->sin6_addr, 16);
        endpoint.port = ntohs(address->sin6_port);
        return endpoint;
    }
    if (found->sa_family == AF_INET) {
        const auto* address = reinterpret_cast<const sockaddr_in*>(found);
        std::memcpy(endpoint.address.data(), &address->sin_addr, 4);
        endpoint.port = ntohs(address->sin_port);
        return endpoint;
    }
    return std::nullopt;
}

inline std::vector<IpEndpoint> lookUp(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<IpEndpoint> addresses;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) {
        return addresses;
    }
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (auto address = fromSockaddr(entry->ai_addr)) {
            addresses.push_back(*address);
        }
    }
    ::freeaddrinfo(found);
    return addresses;
}

// Accepts numeric addresses only, without a lookup; inet_pton returns 1 for valid text and 0 for
// any other.
inline std::optional<IpEndpoint> ipv6FromText(const std::string& text) {
    IpEndpoint endpoint;
    endpoint.family = IpFamily::kV6;
    if (::inet_pton(AF_INET6, text.c_str(), endpoint.address.data()) != 1) {
        return std::nullopt;
    }
    return endpoint;
}

// A template because a socket is an int here and a SOCKET under Winsock. For a socket bound to
// port 0 the answer is the port that the system picked.
template <typename Native>
std::optional<uint16_t> boundPort(Native socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return std::nullopt;
    }
    auto local = fromSockaddr(reinterpret_cast<const sockaddr*>(&address));
    return local ? std::optional<uint16_t>(local->port) : std::nullopt;
}

}  // namespace platform::socket_addresses
