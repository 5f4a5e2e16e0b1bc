#pragma once

#include <cstdint>
#include <string>

#include "platform/socket.h"

// A blocking UDP socket connected to a log or report server, so every line
// is one send. Nothing is ever read back.
class UdpStack {
  public:
    static constexpr int32_t kDefaultPort = 2323;

    UdpStack() = default;
    UdpStack(const UdpStack&) = delete;
    UdpStack& operator=(const UdpStack&) = delete;
    virtual ~UdpStack();

    // server: "host", "host:port", "[v6]" or "[v6]:port"; a name may stand
    // for IPv6 or IPv4 addresses. A server that cannot be resolved or
    // connected is logged; the stack still counts as open and its sends
    // simply fail, so the result is always true.
    bool open(const std::string& server);
    bool isOpen() const { return state_ != kNeverOpened && state_ != kClosed; }
    // Whether a send would go out without waiting.
    bool canSend() const;
    // The result is of no interest: a log line that cannot be sent is lost.
    void send(const std::string& datagram) const;

  private:
    enum State : int32_t { kNeverOpened = 0, kClosed = 2, kOpened = 3 };

    int32_t state_ = kNeverOpened;
    platform::SocketHandle socket_ = platform::kNoSocket;
};
