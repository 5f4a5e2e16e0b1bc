#pragma once

#include <cstdint>

// A layer between a Connection and its socket, such as TLS: what the
// connection sends and receives passes through it, so the code above the
// connection reads and writes the same way over either.
class ConnectionFilter {
  public:
    enum class Io { kDone, kPeerClosed, kWouldBlock, kFailed };

    virtual ~ConnectionFilter() = default;
    // Up to size bytes; count is set on kDone.
    virtual Io receive(void* buffer, int32_t size, int32_t& count) = 0;
    // Some of the bytes; count is set on kDone.
    virtual Io send(const void* data, int32_t size, int32_t& count) = 0;
    // Bytes received and decoded already, which no wait on the socket would
    // announce.
    virtual bool hasPending() const = 0;
};
