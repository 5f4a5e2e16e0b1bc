#pragma once

#include <cstdint>
#include <vector>

#include "net/name_lookup.h"
#include "platform/socket.h"

// Connection attempts as a race needs them; the system's sockets or, in
// tests, a script.
class ConnectAttempts {
  public:
    virtual ~ConnectAttempts() = default;
    // A socket connecting to peer without blocking; kNoSocket when none could
    // be opened.
    virtual platform::SocketHandle start(const platform::IpEndpoint& peer) = 0;
    // Waits until one of the sockets settles or the time-out passes.
    virtual std::vector<platform::ConnectState> wait(
        const std::vector<platform::SocketHandle>& sockets, int32_t timeoutMs) = 0;
    // Why a failed socket failed.
    virtual int32_t failure(platform::SocketHandle socket) = 0;
    virtual void abandon(platform::SocketHandle socket) = 0;
};

// IPv6 first, then the families take turns, so a family that is broken on
// this network costs one attempt delay per address rather than all of its
// addresses' time-outs. Repeated addresses are dropped.
std::vector<platform::IpEndpoint> raceOrder(const std::vector<platform::IpEndpoint>& addresses);

struct RaceTiming {
    // How long an attempt has to connect before the next one starts beside it.
    int32_t attemptDelayMs = 250;
    // For the whole race; negative waits until every attempt has failed.
    int32_t timeoutMs = -1;
};

struct RaceResult {
    enum class Outcome { kConnected, kNoSocket, kFailed, kTimedOut, kStopped };
    Outcome outcome = Outcome::kFailed;
    platform::SocketHandle socket = platform::kNoSocket;  // the winner's, still non-blocking
    platform::IpEndpoint peer;
    int32_t error = 0;  // the last failed attempt's code
};

// Connects to the first of peers (in order) that answers: each attempt gets
// attemptDelayMs to itself before the next starts beside it, one that fails
// starts the next at once, and the first to connect wins while the others
// are abandoned. A stop ends the race within kStopCheckMs.
RaceResult raceConnects(const std::vector<platform::IpEndpoint>& peers, ConnectAttempts& attempts,
                        const RaceTiming& timing, const StopCheck& stopped);
