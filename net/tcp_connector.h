#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/ref_counted.h"
#include "net/connection.h"
#include "net/name_lookup.h"
#include "platform/socket.h"

// Creates a fresh Connection to `server` ("host", "host:port", "[v6]" or
// "[v6]:port") on every connect and holds it until the next connect or
// close. Every address of the host takes part in the race of address_race.h,
// so a dead address among several costs an attempt delay, not the connect.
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

    // A negative time-out waits as long as the system does; otherwise the
    // connect waits at most that many milliseconds after the name lookup.
    // A stop ends a lookup or a connect within kStopCheckMs.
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
    // Mode of the socket once connected.
    bool blockingAfterConnect = true;
    bool usePresetAddress = false;
    platform::Ipv4Endpoint presetAddress;

    void setResolverForTesting(Resolver resolver) { resolver_ = std::move(resolver); }

  private:
    // The addresses of server, or presetAddress; empty (logged) when unknown.
    std::vector<platform::IpEndpoint> findPeers() const;
    bool race(const std::vector<platform::IpEndpoint>& peers, int32_t timeoutMs);
    // Hands the socket to a new connection; false when an abort is pending.
    bool adopt(platform::SocketHandle socket);

    Resolver resolver_ = platform::resolveAll;
    mutable std::mutex guard_;  // keeps abort() off a connection being replaced
    RefPtr<Connection> connection_;
    bool aborted_ = false;
    Failure failure_ = Failure::kNone;
};
