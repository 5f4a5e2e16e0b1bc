#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "base/ref_counted.h"
#include "net/connection.h"
#include "platform/socket.h"

// Creates a fresh Connection to `server` ("host" or "host:port") on every
// connect and holds it until the next connect or close, so its owner never
// has two sockets open.
//
// Thread rule: one owner thread sets the fields and calls connect(), close()
// and connection(). Any thread may call abort() to break the exchange in
// progress; it sticks until clearAbort(), so an exchange that starts after it
// fails at once instead of waiting out its time-outs.
class TcpConnector {
  public:
    TcpConnector() = default;
    ~TcpConnector();
    TcpConnector(const TcpConnector&) = delete;
    TcpConnector& operator=(const TcpConnector&) = delete;

    // A negative time-out connects in blocking mode and waits as long as the
    // system does; otherwise the connect waits at most that many milliseconds.
    bool connect(int32_t timeoutMs);
    void close();
    Connection* connection() const { return connection_.get(); }

    // Why the last connect() failed.
    enum class Failure { kNone, kNoSocket, kUnresolved, kRefused, kTimedOut, kAborted };
    Failure lastFailure() const { return failure_; }

    void abort();
    void clearAbort();
    bool aborted() const;

    std::string server;
    uint16_t defaultPort = 65535;
    // Mode of the socket once connected. When false, a connect call that does
    // not finish at once counts as success and is left in progress.
    bool blockingAfterConnect = true;
    bool usePresetAddress = false;
    platform::Ipv4Endpoint presetAddress;

  private:
    // The endpoint of server or presetAddress; false (logged) when unknown.
    bool findPeer(platform::Ipv4Endpoint& peer) const;
    // Hands the socket to a new connection; false when an abort is pending.
    bool adopt(platform::SocketHandle socket);
    bool judgeConnect(bool connected, int32_t timeoutMs);

    mutable std::mutex guard_;  // keeps abort() off a connection being replaced
    RefPtr<Connection> connection_;
    bool aborted_ = false;
    Failure failure_ = Failure::kNone;
};
