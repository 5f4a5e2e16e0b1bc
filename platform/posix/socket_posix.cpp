/*
 * Implements the portable socket layer with BSD sockets and poll. Descriptors from socket and
 * accept pass through keepFromChildren, and fd() turns a handle back into a descriptor for each
 * system call. Sending, receiving and accepting make one attempt and leave the reason for a
 * failure in errno; the wait alone resumes by itself after a signal. Callers must ask interrupted
 * or lastSocketError before another call overwrites errno.
 */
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

#include "platform/posix/socket_addresses.h"
#include "platform/socket.h"
#include "platform/socket_calls.h"

namespace platform {

using socket_addresses::toSockaddr;

namespace {

int fd(SocketHandle socket) {
    return static_cast<int>(socket);
}

// Close-on-exec keeps programs started later from inheriting the descriptor and so holding a port
// or connection open after we close it. A failed call's -1 becomes kNoSocket.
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
    // kReuseAddress arrives here through its break. With no default label, a compiler can warn
    // about an option that has no case.
    return {SOL_SOCKET, SO_REUSEADDR};
}

}  // namespace

namespace socket_calls {

// poll rather than select: select cannot watch a descriptor numbered
// FD_SETSIZE or above, and a busy process may well hand out such numbers.
std::vector<Readiness> waitForAll(const std::vector<SocketHandle>& sockets, Wait wait,
                                  int32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // A fixed point on the steady clock: a poll repeated after a signal waits only for the rest,
    // and changes to the wall clock do not matter. A negative timeout means no limit and leaves
    // the deadline unused.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const auto events = static_cast<short>(wait == Wait::kReadable ? POLLIN : POLLOUT);
    std::vector<pollfd> entries;
    for (SocketHandle socket : sockets) {
        entries.push_back({fd(socket), events, 0});
    }
    // Holds one entry per socket, in the caller's order.
    std::vector<Readiness> seen(sockets.size());
    for (;;) {
        int waitMs = -1;
        if (timeoutMs >= 0) {
            // Rounded up, since 0.4 ms rounded down would be 0 and end the wait before the
            // deadline.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            waitMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        int ready = ::poll(entries.data(), entries.size(), waitMs);
        if (ready > 0) {
            for (size_t index = 0; index < entries.size(); ++index) {
                const short revents = entries[index].revents;
                // poll reports POLLERR and POLLHUP without being asked, so a broken connection
                // ends the wait even when the wanted event is absent.
                seen[index] = {(revents & events) != 0, (revents & POLLERR) != 0,
                               (revents & POLLHUP) != 0};
            }
            return seen;
        }
        // A timeout or a real error returns the list unfilled; only an interruption by a signal
        // goes round again.
        if (ready == 0 || errno != EINTR) {
            return seen;
        }
    }
}

Readiness waitFor(SocketHandle socket, Wait wait, int32_t timeoutMs) {
    return waitForAll({socket}, wait, timeoutMs).front();
}

bool interrupted() {
    return errno == EINTR;
}

// Any direction but kBoth ends sending alone, so the peer's remaining data can still be received.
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

// May bring fewer bytes than asked for. On a TCP socket, 0 for a non-zero size means that the peer
// has finished sending; -1 is a failure.
int32_t receiveOnce(SocketHandle socket, void* buffer, int32_t size) {
    return static_cast<int32_t>(::recv(fd(socket), buffer, static_cast<size_t>(size), 0));
}

// MSG_NOSIGNAL turns sending on a closed connection into an EPIPE error; without it SIGPIPE would
// by default end the process. The count may be below size, and the rest is then the caller's to
// send.
int32_t sendOnce(SocketHandle socket, const void* data, int32_t size) {
    return static_cast<int32_t>(::send(fd(socket), data, static_cast<size_t>(size), MSG_NOSIGNAL));
}

int32_t sendToOnce(SocketHandle socket, const Ipv4Endpoint& peer, const void* data, int32_t size) {
    sockaddr_storage address;
    const socklen_t length = toSockaddr(toIpEndpoint(peer), address);
    return static_cast<int32_t>(::sendto(fd(socket), data, static_cast<size_t>(size), MSG_NOSIGNAL,
                                         reinterpret_cast<const sockaddr*>(&address), length));
}

}  // namespace socket_calls

SocketHandle openTcpSocket(IpFamily family) {
    return keepFromChildren(::socket(family == IpFamily::kV6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0));
}

SocketHandle openUdpSocket() {
    return openUdpSocket(IpFamily::kV4);
}

SocketHandle openUdpSocket(IpFamily family) {
    return keepFromChildren(::socket(family == IpFamily::kV6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0));
}

bool setNonBlocking(SocketHandle socket, bool nonBlocking) {
    // F_SETFL replaces all the status flags, so the present ones are read first and only
    // O_NONBLOCK changes.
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

// On a non-blocking socket, false with EINPROGRESS means that the connection is still being made;
// once the socket is writable, pendingSocketError tells how it ended.
bool connectSocket(SocketHandle socket, const IpEndpoint& peer) {
    sockaddr_storage address;
    const socklen_t length = toSockaddr(peer, address);
    return ::connect(fd(socket), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

bool bindSocket(SocketHandle socket, const IpEndpoint& local) {
    sockaddr_storage address;
    const socklen_t length = toSockaddr(local, address);
    return ::bind(fd(socket), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

// An IPv6 address is cut to fit sockaddr_in, but its family can still be read, so such a socket
// gives nothing. Address and port are returned in host order.
std::optional<Ipv4Endpoint> localEndpoint(SocketHandle socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET) {
        return std::nullopt;
    }
    return Ipv4Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

// Unlike localEndpoint, this answers for IPv6 sockets too.
std::optional<uint16_t> localPort(SocketHandle socket) {
    return socket_addresses::boundPort(fd(socket));
}

// Reading SO_ERROR also clears it, so a second call gives 0 unless a new error has come up.
int32_t pendingSocketError(SocketHandle socket) {
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd(socket), SOL_SOCKET, SO_ERROR, &error, &length);
    return error;
}

int32_t lastSocketError() {
    return errno;
}

// POSIX allows the two numbers to differ, so both are compared.
bool isWouldBlock(int32_t error) {
    return error == EWOULDBLOCK || error == EAGAIN;
}

// The generic category describes errno values, which is what lastSocketError and
// pendingSocketError return.
std::string socketErrorText(int32_t error) {
    return std::error_code(error, std::generic_category()).message();
}

std::vector<IpEndpoint> resolveAll(const std::string& host) {
    return socket_addresses::lookUp(host);
}

std::optional<IpEndpoint> parseIpv6(const std::string& text) {
    return socket_addresses::ipv6FromText(text);
}

}  // namespace platform
