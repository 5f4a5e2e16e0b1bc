#pragma once

#include <cstdint>
#include <vector>

#include "platform/socket.h"

// The system calls that platform/socket.cpp builds the rest of socket.h on.
// Each backend implements them (posix/socket_posix.cpp with BSD sockets,
// win32/socket_win32.cpp with Winsock); every one makes a single attempt and
// leaves a failure's code for lastSocketError().
namespace platform::socket_calls {

// What one wait on a socket saw.
struct Readiness {
    bool ready = false;   // readable or writable, whichever was asked
    bool failed = false;  // an error is pending on the socket
    bool hungUp = false;  // both directions are closed
};
enum class Wait { kReadable, kWritable };
Readiness waitFor(SocketHandle socket, Wait wait, int32_t timeoutMs);
// One wait on every socket; all come back not ready when the time-out passes.
std::vector<Readiness> waitForAll(const std::vector<SocketHandle>& sockets, Wait wait,
                                  int32_t timeoutMs);

// True when the last failed call was cut short by a signal and is worth
// making again.
bool interrupted();

enum class Direction { kSending, kBoth };
void shutdownHandle(SocketHandle socket, Direction direction);
void closeHandle(SocketHandle socket);
bool listenOn(SocketHandle socket, int32_t backlog);
// The accepted socket is not inherited by programs this process starts.
SocketHandle acceptOnce(SocketHandle listener);
int32_t receiveOnce(SocketHandle socket, void* buffer, int32_t size);
int32_t sendOnce(SocketHandle socket, const void* data, int32_t size);
int32_t sendToOnce(SocketHandle socket, const Ipv4Endpoint& peer, const void* data, int32_t size);

}  // namespace platform::socket_calls
