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

}  // namespace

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
    SocketHandle socket = openTcpSocket();
    if (socket == kNoSocket) {
        return kNoSocket;
    }
    setSocketOption(socket, SocketOption::kReuseAddress, 1);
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
    return seen.ready || seen.failed || seen.hungUp;
}

bool waitWritable(SocketHandle socket, int32_t timeoutMs) {
    const auto seen = readiness(socket, socket_calls::Wait::kWritable, timeoutMs);
    return seen.ready && !seen.failed && !seen.hungUp;
}

bool waitSendReady(SocketHandle socket, int32_t timeoutMs) {
    const auto seen = readiness(socket, socket_calls::Wait::kWritable, timeoutMs);
    return seen.ready || seen.failed;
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

std::string ipv4Text(uint32_t address) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        text += std::to_string((address >> shift) & 0xff);
        text += shift > 0 ? "." : "";
    }
    return text;
}

}  // namespace platform
