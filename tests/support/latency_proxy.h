#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

// A TCP relay on 127.0.0.1 (a free port) that makes a loopback server look
// far away: every byte is held back for half the round-trip time in each
// direction, and each connection may be held to a byte rate per direction.
// Each accepted connection opens its own connection to the target; an end
// of one side (close or shutdown) is passed on once the bytes before it are
// delivered. The destructor ends every connection promptly.
class LatencyProxy {
  public:
    // bytesPerSecond: 0 for no limit.
    LatencyProxy(uint16_t targetPort, int32_t roundTripMs, uint64_t bytesPerSecond = 0);
    ~LatencyProxy();
    LatencyProxy(const LatencyProxy&) = delete;
    LatencyProxy& operator=(const LatencyProxy&) = delete;

    uint16_t port() const { return port_; }
    // "127.0.0.1:<port>"
    std::string hostPort() const;
    int connectionCount() const;

  private:
    struct Link;

    void acceptConnections();
    // Moves bytes from one socket to the other, late and paced.
    void relay(platform::SocketHandle from, platform::SocketHandle to);
    bool sleepUnlessStopping(int64_t microseconds) const;

    const uint16_t targetPort_;
    const int64_t oneWayUs_;
    const uint64_t bytesPerSecond_;
    platform::SocketHandle listener_ = platform::kNoSocket;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;
    std::vector<platform::SocketHandle> sockets_;  // guarded; closed by the destructor
    std::vector<std::thread> relays_;              // guarded
    int connections_ = 0;                          // guarded
    std::thread acceptor_;
};
