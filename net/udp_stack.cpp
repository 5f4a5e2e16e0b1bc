#include "net/udp_stack.h"

#include "base/log.h"
#include "net/net_address.h"

UdpStack::~UdpStack() {
    platform::closeSocket(socket_);
}

bool UdpStack::open(const std::string& server) {
    state_ = kOpened;
    platform::closeSocket(socket_);
    socket_ = platform::openUdpSocket();
    if (socket_ == platform::kNoSocket || server.empty()) {
        return true;
    }
    NetAddress address(kDefaultPort);
    address.setAddress(server);
    address.resolve();
    if (address.resolved() && !platform::connectSocket(socket_, address.endpoint())) {
        log(NETWORK, ERR, "UdpStack during socket connect %s",
            platform::socketErrorText(platform::lastSocketError()).c_str());
    }
    return true;
}

bool UdpStack::canSend() const {
    return socket_ != platform::kNoSocket && platform::waitSendReady(socket_, 0);
}

void UdpStack::send(const std::string& datagram) const {
    platform::sendBytes(socket_, datagram.data(), static_cast<int32_t>(datagram.size()));
}
