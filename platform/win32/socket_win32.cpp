/*
 * Carries the program's socket calls over to Winsock. The functions that open sockets or look up
 * addresses start Winsock first through winsockReady; the others expect a handle from one of those
 * or from acceptOnce. SocketHandle is the portable form of a SOCKET: raw converts it for each
 * call, and keepFromChildren converts new sockets back. The calls make one attempt and report
 * plain failure, so the caller reads lastSocketError to tell a would-block from a real error.
 */
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/posix/socket_addresses.h"
#include "platform/socket.h"
#include "platform/socket_calls.h"
#include "platform/win32/wide_text.h"

namespace platform {

using socket_addresses::toSockaddr;

namespace {

// Winsock is started once, before the first socket call, and left running
// until the process ends.
bool winsockReady() {
    static const bool ready = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

SOCKET raw(SocketHandle socket) {
    return static_cast<SOCKET>(socket);
}

// Winsock sockets are inheritable by default. With the flag cleared, a child process cannot keep a
// connection or port open after this process closes it. A failed socket or accept passes through
// as kNoSocket.
SocketHandle keepFromChildren(SOCKET socket) {
    if (socket == INVALID_SOCKET) {
        return kNoSocket;
    }
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
    return static_cast<SocketHandle>(socket);
}

SocketHandle open(int family, int type) {
    if (!winsockReady()) {
        return kNoSocket;
    }
    return keepFromChildren(::socket(family, type, 0));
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
    // Windows lets a reused address be taken over by another socket that is
    // still listening; exclusive use is the safe equivalent.
    return {SOL_SOCKET, SO_EXCLUSIVEADDRUSE};
}

}  // namespace

namespace socket_calls {

// select rather than WSAPoll: older WSAPoll never reports a refused connect.
// A Windows fd_set lists handles, so any handle value can be watched. A
// failed connect shows in the exception set.
std::vector<Readiness> waitForAll(const std::vector<SocketHandle>& sockets, Wait wait,
                                  int32_t timeoutMs) {
    fd_set watched;
    fd_set failures;
    FD_ZERO(&watched);
    FD_ZERO(&failures);
    for (SocketHandle socket : sockets) {
        FD_SET(raw(socket), &watched);
        FD_SET(raw(socket), &failures);
    }
    // select wants seconds and microseconds: 1500 ms becomes 1 and 500000. A negative timeout
    // passes null below instead, which waits without end.
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const bool forWriting = wait == Wait::kWritable;
    // Windows ignores the first argument. The watched handles go in as either the read set or the
    // write set, never both.
    const int ready = ::select(0, forWriting ? nullptr : &watched, forWriting ? &watched : nullptr,
                               &failures, timeoutMs < 0 ? nullptr : &limit);
    std::vector<Readiness> seen(sockets.size());
    // select leaves only the handles that are ready in the sets. On a timeout or an error ready is
    // 0 or less, and the entries keep their default values.
    for (size_t index = 0; ready > 0 && index < sockets.size(); ++index) {
        seen[index] = {FD_ISSET(raw(sockets[index]), &watched) != 0,
                       FD_ISSET(raw(sockets[index]), &failures) != 0, false};
    }
    return seen;
}

Readiness waitFor(SocketHandle socket, Wait wait, int32_t timeoutMs) {
    return waitForAll({socket}, wait, timeoutMs).front();
}

// Winsock calls are not cut short by signals.
bool interrupted() {
    return false;
}

void shutdownHandle(SocketHandle socket, Direction direction) {
    ::shutdown(raw(socket), direction == Direction::kBoth ? SD_BOTH : SD_SEND);
}

void closeHandle(SocketHandle socket) {
    ::closesocket(raw(socket));
}

bool listenOn(SocketHandle socket, int32_t backlog) {
    return ::listen(raw(socket), backlog) == 0;
}

SocketHandle acceptOnce(SocketHandle listener) {
    return keepFromChildren(::accept(raw(listener), nullptr, nullptr));
}

// 0 means the peer has closed its sending side, or that size was 0; a negative result is an error.
int32_t receiveOnce(SocketHandle socket, void* buffer, int32_t size) {
    return ::recv(raw(socket), static_cast<char*>(buffer), size, 0);
}

// May send fewer bytes than size on a non-blocking socket; the result tells how many went, and the
// caller sends the rest.
int32_t sendOnce(SocketHandle socket, const void* data, int32_t size) {
    return ::send(raw(socket), static_cast<const char*>(data), size, 0);
}

int32_t sendToOnce(SocketHandle socket, const Ipv4Endpoint& peer, const void* data, int32_t size) {
    sockaddr_storage address;
    const int length = toSockaddr(toIpEndpoint(peer), address);
    return ::sendto(raw(socket), static_cast<const char*>(data), size, 0,
                    reinterpret_cast<const sockaddr*>(&address), length);
}

}  // namespace socket_calls

SocketHandle openTcpSocket(IpFamily family) {
    return open(family == IpFamily::kV6 ? AF_INET6 : AF_INET, SOCK_STREAM);
}

SocketHandle openUdpSocket() {
    return openUdpSocket(IpFamily::kV4);
}

SocketHandle openUdpSocket(IpFamily family) {
    return open(family == IpFamily::kV6 ? AF_INET6 : AF_INET, SOCK_DGRAM);
}

bool setNonBlocking(SocketHandle socket, bool nonBlocking) {
    u_long mode = nonBlocking ? 1 : 0;
    return ::ioctlsocket(raw(socket), FIONBIO, &mode) == 0;
}

bool setSocketOption(SocketHandle socket, SocketOption option, int32_t value) {
    const OptionName names = nameOf(option);
    const int optionValue = value;
    // Exclusive use, which kReuseAddress maps to, takes effect only when set before bindSocket.
    return ::setsockopt(raw(socket), names.level, names.name,
                        reinterpret_cast<const char*>(&optionValue), sizeof optionValue) == 0;
}

// On a non-blocking socket, false with WSAEWOULDBLOCK means the connect is under way. Its end
// shows later as writable or failed in waitForAll, and pendingSocketError then gives the reason.
bool connectSocket(SocketHandle socket, const IpEndpoint& peer) {
    sockaddr_storage address;
    const int length = toSockaddr(peer, address);
    return ::connect(raw(socket), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

bool bindSocket(SocketHandle socket, const IpEndpoint& local) {
    sockaddr_storage address;
    const int length = toSockaddr(local, address);
    return ::bind(raw(socket), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

std::optional<Ipv4Endpoint> localEndpoint(SocketHandle socket) {
    sockaddr_in address{};
    int length = sizeof address;
    if (::getsockname(raw(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET) {
        return std::nullopt;
    }
    return Ipv4Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

std::optional<uint16_t> localPort(SocketHandle socket) {
    return socket_addresses::boundPort(raw(socket));
}

// Reading SO_ERROR also clears it, so the reason for a failure can be fetched only once.
int32_t pendingSocketError(SocketHandle socket) {
    int error = 0;
    int length = sizeof error;
    ::getsockopt(raw(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
    return error;
}

// The value belongs to the calling thread and can be overwritten by its next call, so read it
// right after the failure.
int32_t lastSocketError() {
    return ::WSAGetLastError();
}

bool isWouldBlock(int32_t error) {
    return error == WSAEWOULDBLOCK;
}

std::string socketErrorText(int32_t error) {
    wchar_t* text = nullptr;
    // Windows allocates the text, so it must be copied into message before LocalFree. Inserts are
    // ignored because no arguments are passed for them. A code without a system text has length 0
    // and reads like "error 12345".
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message =
        length > 0 ? win32::narrow(std::wstring(text, length)) : "error " + std::to_string(error);
    ::LocalFree(text);
    // System messages end in a line break, which would split a log line or a label.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
}

std::vector<IpEndpoint> resolveAll(const std::string& host) {
    // A name can be looked up before any socket has been opened, so Winsock may still have to be
    // started here. An empty list stands for that failure.
    if (!winsockReady()) {
        return {};
    }
    return socket_addresses::lookUp(host);
}

std::optional<IpEndpoint> parseIpv6(const std::string& text) {
    if (!winsockReady()) {
        return std::nullopt;
    }
    return socket_addresses::ipv6FromText(text);
}

}  // namespace platform
