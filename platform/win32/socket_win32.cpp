#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/socket.h"
#include "platform/socket_calls.h"
#include "platform/win32/wide_text.h"

namespace platform {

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

sockaddr_in toSockaddr(const Ipv4Endpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(endpoint.address);
    address.sin_port = htons(endpoint.port);
    return address;
}

SocketHandle keepFromChildren(SOCKET socket) {
    if (socket == INVALID_SOCKET) {
        return kNoSocket;
    }
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
    return static_cast<SocketHandle>(socket);
}

SocketHandle open(int type) {
    if (!winsockReady()) {
        return kNoSocket;
    }
    return keepFromChildren(::socket(AF_INET, type, 0));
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
Readiness waitFor(SocketHandle socket, Wait wait, int32_t timeoutMs) {
    fd_set watched;
    fd_set failures;
    FD_ZERO(&watched);
    FD_ZERO(&failures);
    FD_SET(raw(socket), &watched);
    FD_SET(raw(socket), &failures);
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const bool forWriting = wait == Wait::kWritable;
    const int ready = ::select(0, forWriting ? nullptr : &watched, forWriting ? &watched : nullptr,
                               &failures, timeoutMs < 0 ? nullptr : &limit);
    if (ready <= 0) {
        return {};
    }
    return {FD_ISSET(raw(socket), &watched) != 0, FD_ISSET(raw(socket), &failures) != 0, false};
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

int32_t receiveOnce(SocketHandle socket, void* buffer, int32_t size) {
    return ::recv(raw(socket), static_cast<char*>(buffer), size, 0);
}

int32_t sendOnce(SocketHandle socket, const void* data, int32_t size) {
    return ::send(raw(socket), static_cast<const char*>(data), size, 0);
}

int32_t sendToOnce(SocketHandle socket, const Ipv4Endpoint& peer, const void* data, int32_t size) {
    sockaddr_in address = toSockaddr(peer);
    return ::sendto(raw(socket), static_cast<const char*>(data), size, 0,
                    reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

}  // namespace socket_calls

SocketHandle openTcpSocket() {
    return open(SOCK_STREAM);
}

SocketHandle openUdpSocket() {
    return open(SOCK_DGRAM);
}

bool setNonBlocking(SocketHandle socket, bool nonBlocking) {
    u_long mode = nonBlocking ? 1 : 0;
    return ::ioctlsocket(raw(socket), FIONBIO, &mode) == 0;
}

bool setSocketOption(SocketHandle socket, SocketOption option, int32_t value) {
    const OptionName names = nameOf(option);
    const int optionValue = value;
    return ::setsockopt(raw(socket), names.level, names.name,
                        reinterpret_cast<const char*>(&optionValue), sizeof optionValue) == 0;
}

bool connectSocket(SocketHandle socket, const Ipv4Endpoint& peer) {
    sockaddr_in address = toSockaddr(peer);
    return ::connect(raw(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool bindSocket(SocketHandle socket, const Ipv4Endpoint& local) {
    sockaddr_in address = toSockaddr(local);
    return ::bind(raw(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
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

int32_t lastSocketError() {
    return ::WSAGetLastError();
}

bool isWouldBlock(int32_t error) {
    return error == WSAEWOULDBLOCK;
}

std::string socketErrorText(int32_t error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message =
        length > 0 ? win32::narrow(std::wstring(text, length)) : "error " + std::to_string(error);
    ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
}

std::optional<uint32_t> resolveIpv4(const std::string& host) {
    if (!winsockReady()) {
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        return std::nullopt;
    }
    const uint32_t address =
        ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return address;
}

}  // namespace platform
