#include "tests/support/loopback.h"

#include <chrono>
#include <thread>

#include "platform/socket.h"
#include "tests/support/child_process.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

}  // namespace

uint16_t freeLoopbackPort(Transport transport) {
    platform::SocketHandle socket =
        transport == Transport::kTcp ? platform::openTcpSocket() : platform::openUdpSocket();
    if (socket == platform::kNoSocket) {
        return 0;
    }
    uint16_t port = 0;
    // Port 0 lets the system choose; localEndpoint then tells which port it was.
    if (platform::bindSocket(socket, {kLoopback, 0})) {
        if (auto local = platform::localEndpoint(socket)) {
            port = local->port;
        }
    }
    platform::closeSocket(socket);
    return port;
}

bool acceptsConnections(uint16_t port) {
    platform::SocketHandle socket = platform::openTcpSocket();
    if (socket == platform::kNoSocket) {
        return false;
    }
    // This is a real connection, which the server sees open and close without a request.
    const bool connected = platform::connectSocket(socket, {kLoopback, port});
    platform::closeSocket(socket);
    return connected;
}

bool startsAccepting(ChildProcess& server, uint16_t port, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A server that dies ends the wait early. The deadline is checked between probes, so a timeout
    // of 0 gives false without probing.
    while (server.started() && !server.exited() && std::chrono::steady_clock::now() < deadline) {
        if (acceptsConnections(port)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
