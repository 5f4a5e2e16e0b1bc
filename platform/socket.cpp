/*
 * Builds the socket functions that need no system-specific code from the single calls in
 * socket_calls. IPv4 overloads convert their endpoint and pass it to the general ones, and
 * transfers and accepts go through repeatWhileInterrupted. The waits share readiness but read its
 * flags differently, depending on whether an error should count as ready.
 */
#include "platform/socket.h"

#include <string>

#include "platform/socket_calls.h"

// What every system does alike, on the single calls of socket_calls.h.
namespace platform {

namespace {

// A failed call (-1, which is also kNoSocket) that a signal cut short is
// made again.
template <typename Call>
auto repeatWhileInterrupted(Call call) {
    for (;;) {
        auto result = call();
        // The error is looked at only after a -1, since a successful call need not reset it.
        if (result != -1 || !socket_calls::interrupted()) {
            return result;
        }
    }
}

socket_calls::Readiness readiness(SocketHandle socket, socket_calls::Wait wait, int32_t timeoutMs) {
    if (socket == kNoSocket) {
        return {};
    }
    return socket_calls::waitFor(socket, wait, timeoutMs);
}

// Failure is tested first because a refused connect can be reported as writable as well, and would
// otherwise pass for a connection.
ConnectState connectStateOf(const socket_calls::Readiness& seen) {
    if (seen.failed || seen.hungUp) {
        return ConnectState::kFailed;
    }
    return seen.ready ? ConnectState::kConnected : ConnectState::kPending;
}

}  // namespace

IpEndpoint toIpEndpoint(const Ipv4Endpoint& endpoint) {
    IpEndpoint converted;
    for (int byte = 0; byte < 4; ++byte) {
        // Highest byte first, which gives network order: for 0x7F000001, byte 0 is shifted by 24
        // and gives 127, byte 3 is shifted by 0 and gives 1. The family keeps its default, kV4.
        converted.address[byte] = static_cast<uint8_t>(endpoint.address >> (24 - 8 * byte));
    }
    converted.port = endpoint.port;
    return converted;
}

SocketHandle openTcpSocket() {
    return openTcpSocket(IpFamily::kV4);
}

bool connectSocket(SocketHandle socket, const Ipv4Endpoint& peer) {
    return connectSocket(socket, toIpEndpoint(peer));
}

bool bindSocket(SocketHandle socket, const Ipv4Endpoint& local) {
    return bindSocket(socket, toIpEndpoint(local));
}

void closeSocket(SocketHandle socket) {
    if (socket != kNoSocket) {
        socket_calls::closeHandle(socket);
    }
}

void shutdownSocket(SocketHandle socket) {
    if (socket != kNoSocket) {
        socket_calls::shutdownHandle(socket, socket_calls::Direction::kBoth);
    }
}

void shutdownSending(SocketHandle socket) {
    if (socket != kNoSocket) {
        socket_calls::shutdownHandle(socket, socket_calls::Direction::kSending);
    }
}

SocketHandle openTcpListener(const Ipv4Endpoint& local, int32_t backlog) {
    return openTcpListener(toIpEndpoint(local), backlog);
}

SocketHandle openTcpListener(const IpEndpoint& local, int32_t backlog) {
    SocketHandle socket = openTcpSocket(local.family);
    if (socket == kNoSocket) {
        return kNoSocket;
    }
    // Has to be set before the bind, which is when the system looks at it.
    setSocketOption(socket, SocketOption::kReuseAddress, 1);
    // A failed bind skips the listen; either failure closes the socket here, as the caller gets no
    // handle to close.
    if (!bindSocket(socket, local) || !socket_calls::listenOn(socket, backlog)) {
        closeSocket(socket);
        return kNoSocket;
    }
    return socket;
}

SocketHandle acceptConnection(SocketHandle listener) {
    return repeatWhileInterrupted([&] { return socket_calls::acceptOnce(listener); });
}

bool waitReadable(SocketHandle socket, int32_t timeoutMs) {
    const auto seen = readiness(socket, socket_calls::Wait::kReadable, timeoutMs);
    // An error or a hang-up counts as readable, because a receive would then return at once
    // instead of blocking.
    return seen.ready || seen.failed || seen.hungUp;
}

bool waitWritable(SocketHandle socket, int32_t timeoutMs) {
    const auto seen = readiness(socket, socket_calls::Wait::kWritable, timeoutMs);
    // Stricter than waitReadable: an error or hang-up outweighs readiness, so a caller waiting for
    // a connect sees false when it was refused.
    return seen.ready && !seen.failed && !seen.hungUp;
}

bool waitSendReady(SocketHandle socket, int32_t timeoutMs) {
    const auto seen = readiness(socket, socket_calls::Wait::kWritable, timeoutMs);
    // Here an error counts as ready, so that the caller goes on to the send that collects it. A
    // hang-up alone does not.
    return seen.ready || seen.failed;
}

std::vector<ConnectState> waitConnects(const std::vector<SocketHandle>& sockets,
                                       int32_t timeoutMs) {
    std::vector<ConnectState> states;
    for (const auto& seen :
         socket_calls::waitForAll(sockets, socket_calls::Wait::kWritable, timeoutMs)) {
        // One state for each result, in the order waitForAll returns them.
        states.push_back(connectStateOf(seen));
    }
    return states;
}

int32_t receive(SocketHandle socket, void* buffer, int32_t size) {
    return repeatWhileInterrupted([&] { return socket_calls::receiveOnce(socket, buffer, size); });
}

int32_t sendBytes(SocketHandle socket, const void* data, int32_t size) {
    return repeatWhileInterrupted([&] { return socket_calls::sendOnce(socket, data, size); });
}

int32_t sendTo(SocketHandle socket, const Ipv4Endpoint& peer, const void* data, int32_t size) {
    return repeatWhileInterrupted(
        [&] { return socket_calls::sendToOnce(socket, peer, data, size); });
}

std::optional<uint32_t> resolveIpv4(const std::string& host) {
    for (const IpEndpoint& found : resolveAll(host)) {
        if (found.family == IpFamily::kV4) {
            return uint32_t{found.address[0]} << 24 | uint32_t{found.address[1]} << 16 |
                   uint32_t{found.address[2]} << 8 | found.address[3];
        }
    }
    return std::nullopt;
}

std::string ipv4Text(uint32_t address) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        text += std::to_string((address >> shift) & 0xff);
        text += shift > 0 ? "." : "";
    }
    return text;
}

}  // namespace platform
