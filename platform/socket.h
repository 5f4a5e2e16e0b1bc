#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// IPv4 and IPv6 sockets, thin enough that each call maps onto one socket call of the
// system. Sizes and time-outs are 32-bit; a negative time-out waits without
// limit. Failing calls leave their code for lastSocketError().
namespace platform {

using SocketHandle = intptr_t;
constexpr SocketHandle kNoSocket = -1;

// An IPv4 address and port, both in host byte order.
struct Ipv4Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
};

enum class IpFamily { kV4, kV6 };

// An IPv4 or IPv6 address and a port in host byte order.
struct IpEndpoint {
    IpFamily family = IpFamily::kV4;
    // Network byte order; an IPv4 address fills the first four bytes.
    std::array<uint8_t, 16> address{};
    uint16_t port = 0;
    bool operator==(const IpEndpoint&) const = default;
};
IpEndpoint toIpEndpoint(const Ipv4Endpoint& endpoint);

// Sockets are not inherited by programs this process starts.
SocketHandle openTcpSocket();
SocketHandle openTcpSocket(IpFamily family);
SocketHandle openUdpSocket();
SocketHandle openUdpSocket(IpFamily family);
void closeSocket(SocketHandle socket);
// Ends both directions but keeps the handle: a thread blocked in a wait or a
// receive on it wakes up, while the handle cannot be reused under its feet.
void shutdownSocket(SocketHandle socket);
// Tells the peer no more bytes follow, while still receiving what it sends.
void shutdownSending(SocketHandle socket);

bool setNonBlocking(SocketHandle socket, bool nonBlocking);

enum class SocketOption { kNoDelay, kReceiveBuffer, kSendBuffer, kReuseAddress };
bool setSocketOption(SocketHandle socket, SocketOption option, int32_t value);

bool connectSocket(SocketHandle socket, const Ipv4Endpoint& peer);
bool connectSocket(SocketHandle socket, const IpEndpoint& peer);
bool bindSocket(SocketHandle socket, const Ipv4Endpoint& local);
bool bindSocket(SocketHandle socket, const IpEndpoint& local);
// A bound, listening TCP socket (port 0 picks a free port), or kNoSocket.
SocketHandle openTcpListener(const Ipv4Endpoint& local, int32_t backlog);
SocketHandle openTcpListener(const IpEndpoint& local, int32_t backlog);
SocketHandle acceptConnection(SocketHandle listener);
std::optional<Ipv4Endpoint> localEndpoint(SocketHandle socket);
// The bound port of an IPv4 or IPv6 socket.
std::optional<uint16_t> localPort(SocketHandle socket);

// True when a receive would not block: data, an orderly close or an error.
bool waitReadable(SocketHandle socket, int32_t timeoutMs);
// True when a send would not block. A socket whose connect failed or that was
// shut down is not writable, so a refused connect shows up as this wait failing.
bool waitWritable(SocketHandle socket, int32_t timeoutMs);
// True when a send would not block, also when it would fail at once with an
// error left on the socket (a datagram refused by a closed port): that send
// reports and clears the error, so the socket does not stay stuck on it.
bool waitSendReady(SocketHandle socket, int32_t timeoutMs);

// Bytes received (> 0), 0 after an orderly close by the peer, -1 on error.
int32_t receive(SocketHandle socket, void* buffer, int32_t size);
// Bytes sent, or -1. Never raises a signal when the peer has gone.
int32_t sendBytes(SocketHandle socket, const void* data, int32_t size);
// How each of several sockets connecting without blocking stands.
enum class ConnectState { kPending, kConnected, kFailed };
// Waits until one of them settles or the time-out passes.
std::vector<ConnectState> waitConnects(const std::vector<SocketHandle>& sockets, int32_t timeoutMs);
// The error a failed connect left on the socket.
int32_t pendingSocketError(SocketHandle socket);

int32_t sendTo(SocketHandle socket, const Ipv4Endpoint& peer, const void* data, int32_t size);

int32_t lastSocketError();
bool isWouldBlock(int32_t error);
std::string socketErrorText(int32_t error);

// First IPv4 address of a host name; safe to call from several threads.
std::optional<uint32_t> resolveIpv4(const std::string& host);
// Every IPv6 and IPv4 address of a host name, in the resolver's order, with
// port 0; empty when the name is unknown. May block for as long as the
// system's resolver takes; safe to call from several threads.
std::vector<IpEndpoint> resolveAll(const std::string& host);
// The address that IPv6 text such as "::1" spells, or nothing.
std::optional<IpEndpoint> parseIpv6(const std::string& text);
// Dotted-quad text of an address.
std::string ipv4Text(uint32_t address);

}  // namespace platform
