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

// poll rather than select: select cannot watch a descriptor numbered
// FD_SETSIZE or above, and a busy process may well hand out such numbers.
short waitFor(SocketHandle socket, short events, int32_t timeoutMs) {
    if (socket == kNoSocket) {
        return 0;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    pollfd entry{fd(socket), events, 0};
    for (;;) {
        int waitMs = -1;
        if (timeoutMs >= 0) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            waitMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        int ready = ::poll(&entry, 1, waitMs);
        if (ready > 0) {
            return entry.revents;
        }
        if (ready == 0 || errno != EINTR) {
            return 0;
        }
    }
}

}  // namespace

SocketHandle openTcpSocket() {
    return keepFromChildren(::socket(AF_INET, SOCK_STREAM, 0));
}

SocketHandle openUdpSocket() {
    return keepFromChildren(::socket(AF_INET, SOCK_DGRAM, 0));
}

void closeSocket(SocketHandle socket) {
    if (socket != kNoSocket) {
        ::close(fd(socket));
    }
}

void shutdownSocket(SocketHandle socket) {
    if (socket != kNoSocket) {
        ::shutdown(fd(socket), SHUT_RDWR);
    }
}

void shutdownSending(SocketHandle socket) {
    if (socket != kNoSocket) {
        ::shutdown(fd(socket), SHUT_WR);
    }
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
    int level = SOL_SOCKET;
    int name = SO_REUSEADDR;
    switch (option) {
        case SocketOption::kNoDelay:
            level = IPPROTO_TCP;
            name = TCP_NODELAY;
            break;
        case SocketOption::kReceiveBuffer:
            name = SO_RCVBUF;
            break;
        case SocketOption::kSendBuffer:
            name = SO_SNDBUF;
            break;
        case SocketOption::kReuseAddress:
            break;
    }
    int optionValue = value;
    return ::setsockopt(fd(socket), level, name, &optionValue, sizeof optionValue) == 0;
}

bool connectSocket(SocketHandle socket, const Ipv4Endpoint& peer) {
    sockaddr_in address = toSockaddr(peer);
    return ::connect(fd(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool bindSocket(SocketHandle socket, const Ipv4Endpoint& local) {
    sockaddr_in address = toSockaddr(local);
    return ::bind(fd(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

SocketHandle openTcpListener(const Ipv4Endpoint& local, int32_t backlog) {
    SocketHandle socket = openTcpSocket();
    if (socket == kNoSocket) {
        return kNoSocket;
    }
    setSocketOption(socket, SocketOption::kReuseAddress, 1);
    if (!bindSocket(socket, local) || ::listen(fd(socket), backlog) != 0) {
        closeSocket(socket);
        return kNoSocket;
    }
    return socket;
}

SocketHandle acceptConnection(SocketHandle listener) {
    int accepted;
    do {
        accepted = ::accept(fd(listener), nullptr, nullptr);
    } while (accepted < 0 && errno == EINTR);
    return keepFromChildren(accepted);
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

bool waitReadable(SocketHandle socket, int32_t timeoutMs) {
    return (waitFor(socket, POLLIN, timeoutMs) & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool waitWritable(SocketHandle socket, int32_t timeoutMs) {
    short events = waitFor(socket, POLLOUT, timeoutMs);
    return (events & POLLOUT) != 0 && (events & (POLLERR | POLLHUP)) == 0;
}

bool waitSendReady(SocketHandle socket, int32_t timeoutMs) {
    return (waitFor(socket, POLLOUT, timeoutMs) & (POLLOUT | POLLERR)) != 0;
}

int32_t receive(SocketHandle socket, void* buffer, int32_t size) {
    ssize_t got;
    do {
        got = ::recv(fd(socket), buffer, static_cast<size_t>(size), 0);
    } while (got < 0 && errno == EINTR);
    return static_cast<int32_t>(got);
}

int32_t sendBytes(SocketHandle socket, const void* data, int32_t size) {
    ssize_t sent;
    do {
        sent = ::send(fd(socket), data, static_cast<size_t>(size), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return static_cast<int32_t>(sent);
}

int32_t sendTo(SocketHandle socket, const Ipv4Endpoint& peer, const void* data, int32_t size) {
    sockaddr_in address = toSockaddr(peer);
    ssize_t sent;
    do {
        sent = ::sendto(fd(socket), data, static_cast<size_t>(size), MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (sent < 0 && errno == EINTR);
    return static_cast<int32_t>(sent);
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

std::string ipv4Text(uint32_t address) {
    in_addr raw{htonl(address)};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &raw, text, sizeof text);
    return text;
}

}  // namespace platform
