/*
 * Sends one line through UdpStack to a real IPv6 socket on the loopback address and checks that it
 * arrives unchanged.
 */
#include "net/udp_stack.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/socket.h"

namespace {

// An IPv6 UDP socket standing in for the log server.
struct Ipv6UdpSocket {
    Ipv6UdpSocket() : handle(platform::openUdpSocket(platform::IpFamily::kV6)) {}
    // Closes the socket also when an ASSERT leaves the test early.
    ~Ipv6UdpSocket() { platform::closeSocket(handle); }
    Ipv6UdpSocket(const Ipv6UdpSocket&) = delete;
    Ipv6UdpSocket& operator=(const Ipv6UdpSocket&) = delete;

    platform::SocketHandle handle;
};

TEST(UdpStack, SendsToAnIpv6Server) {
    const Ipv6UdpSocket socket;
    const platform::SocketHandle server = socket.handle;
    ASSERT_NE(server, platform::kNoSocket);
    const std::optional<platform::IpEndpoint> loopback = platform::parseIpv6("::1");
    ASSERT_TRUE(loopback);
    ASSERT_TRUE(platform::bindSocket(server, *loopback));
    // The port is read back after the bind, so the server text can be built from it.
    const std::optional<uint16_t> port = platform::localPort(server);
    ASSERT_TRUE(port);

    UdpStack stack;
    stack.open("[::1]:" + std::to_string(*port));
    ASSERT_TRUE(stack.canSend());
    stack.send("a log line");
    // Bounds the wait, so a lost datagram fails the test instead of leaving receive blocked.
    ASSERT_TRUE(platform::waitReadable(server, 1000));
    char received[64];
    const int32_t size = platform::receive(server, received, sizeof received);
    EXPECT_EQ(std::string(received, size > 0 ? size : 0), "a log line");
}

}  // namespace
