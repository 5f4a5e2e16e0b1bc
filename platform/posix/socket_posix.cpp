#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "platform/socket.h"
#include "platform/socket_calls.h"

namespace platform {

namespace {

int fd(SocketHandle socket) {
    return static_cast<int>(socket);
}

sockaddr_in toSockaddr(const Ipv4Endpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(endpoint.address);
    address.sin_port = htons(endpoint.port);
    return address;
}

SocketHandle keepFromChildren(int socket) {
    if (socket >= 0) {
        ::fcntl(socket, F_SETFD, FD_CLOEXEC);
    }
    return socket < 0 ? kNoSocket : socket;
}

struct OptionName {
    int level;
    int name;
};

OptionName nameOf(SocketOption option) {
    switch (option) {
        case SocketOption::kNoDelay:
            return {IPPROTO_TCP, TCP_NODELAY};
        case SocketOption::kReceiveBuffer:
            return {SOL_SOCKET, SO_RCVBUF};
        case SocketOption::kSendBuffer:
            return {SOL_SOCKET, SO_SNDBUF};
        case SocketOption::kReuseAddress:
            break;
    }
    return {SOL_SOCKET, SO_REUSEADDR};
}

}  // namespace

namespace socket_calls {

// poll rather than select: select cannot watch a descriptor numbered
// FD_SETSIZE or above, and a busy process may well hand out such numbers.
Readiness waitFor(SocketHandle socket, Wait wait, int32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    pollfd entry{fd(socket), static_cast<short>(wait == Wait::kReadable ? POLLIN : POLLOUT), 0};
    for (;;) {
        int waitMs = -1;
        if (timeoutMs >= 0) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            waitMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        int ready = ::poll(&entry, 1, waitMs);
        if (ready > 0) {
            return {(entry.revents & entry.events) != 0, (entry.revents & POLLERR) != 0,
                    (entry.revents & POLLHUP) != 0};
        }
        if (ready == 0 || errno != EINTR) {
            return {};
        }
    }
}

bool interrupted() {
    return errno == EINTR;
}

void shutdownHandle(SocketHandle socket, Direction direction) {
    ::shutdown(fd(socket), direction == Direction::kBoth ? SHUT_RDWR : SHUT_WR);
}

void closeHandle(SocketHandle socket) {
    ::close(fd(socket));
}

bool listenOn(SocketHandle socket, int32_t backlog) {
    return ::listen(fd(socket), backlog) == 0;
}

SocketHandle acceptOnce(SocketHandle listener) {
    return keepFromChildren(::accept(fd(listener), nullptr, nullptr));
}

int32_t receiveOnce(SocketHandle socket, void* buffer, int32_t size) {
    return static_cast<int32_t>(::recv(fd(socket), buffer, static_cast<size_t>(size), 0));
}

int32_t sendOnce(SocketHandle socket, const void* data, int32_t size) {
    return static_cast<int32_t>(::send(fd(socket), data, static_cast<size_t>(size), MSG_NOSIGNAL));
}

int32_t sendToOnce(SocketHandle socket, const Ipv4Endpoint& peer, const void* data, int32_t size) {
    sockaddr_in address = toSockaddr(peer);
    return static_cast<int32_t>(::sendto(fd(socket), data, static_cast<size_t>(size), MSG_NOSIGNAL,
                                         reinterpret_cast<const sockaddr*>(&address),
                                         sizeof address));
}

}  // namespace socket_calls

SocketHandle openTcpSocket() {
    return keepFromChildren(::socket(AF_INET, SOCK_STREAM, 0));
}

SocketHandle openUdpSocket() {
    return keepFromChildren(::socket(AF_INET, SOCK_DGRAM, 0));
}

bool setNonBlocking(SocketHandle socket, bool nonBlocking) {
    int flags = ::fcntl(fd(socket), F_GETFL, 0);
    if (flags < 0) {
        return false;
    }
    flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(fd(socket), F_SETFL, flags) == 0;
}

bool setSocketOption(SocketHandle socket, SocketOption option, int32_t value) {
    const OptionName names = nameOf(option);
    int optionValue = value;
    return ::setsockopt(fd(socket), names.level, names.name, &optionValue, sizeof optionValue) == 0;
}

bool connectSocket(SocketHandle socket, const Ipv4Endpoint& peer) {
    sockaddr_in address = toSockaddr(peer);
    return ::connect(fd(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool bindSocket(SocketHandle socket, const Ipv4Endpoint& local) {
    sockaddr_in address = toSockaddr(local);
    return ::bind(fd(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

std::optional<Ipv4Endpoint> localEndpoint(SocketHandle socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET) {
        return std::nullopt;
    }
    return Ipv4Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

int32_t lastSocketError() {
    return errno;
}

bool isWouldBlock(int32_t error) {
    return error == EWOULDBLOCK || error == EAGAIN;
}

std::string socketErrorText(int32_t error) {
    return std::error_code(error, std::generic_category()).message();
}

std::optional<uint32_t> resolveIpv4(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        return std::nullopt;
    }
    uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return address;
}

}  // namespace platform
