/*
 * Resolves a log server's name, connects a UDP socket to its first address and sends each line as
 * one datagram. open replaces an earlier socket and marks the stack open whatever happens next, so
 * canSend is what tells whether a line can go out now.
 */
#include "net/udp_stack.h"

#include <vector>

#include "base/log.h"
#include "net/name_lookup.h"
#include "net/net_address.h"

UdpStack::~UdpStack() {
    platform::closeSocket(socket_);
}

// The first address of the name is the one the system prefers; a datagram
// has no connect to race.
bool UdpStack::open(const std::string& server) {
    state_ = kOpened;
    platform::closeSocket(socket_);
    socket_ = platform::kNoSocket;
    if (server.empty()) {
        return true;
    }
    NetAddress address(kDefaultPort);
    address.setAddress(server);
    const std::vector<platform::IpEndpoint> found =
        lookUpHost(address.host(), &platform::resolveAll, [] { return false; });
    if (found.empty()) {
        return true;
    }
    platform::IpEndpoint peer = found.front();
    // The lookup is asked for the host alone; the port comes from the server text or the default.
    peer.port = static_cast<uint16_t>(address.port());
    socket_ = platform::openUdpSocket(peer.family);
    if (socket_ != platform::kNoSocket && !platform::connectSocket(socket_, peer)) {
        log(NETWORK, ERR, "UdpStack during socket connect %s",
            platform::socketErrorText(platform::lastSocketError()).c_str());
    }
    return true;
}

bool UdpStack::canSend() const {
    // A zero wait only polls, so logging is not held up.
    return socket_ != platform::kNoSocket && platform::waitSendReady(socket_, 0);
}

void UdpStack::send(const std::string& datagram) const {
    platform::sendBytes(socket_, datagram.data(), static_cast<int32_t>(datagram.size()));
}
