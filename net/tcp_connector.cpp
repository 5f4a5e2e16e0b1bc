/*
 * Turns a server text or a preset address into one connected Connection that the connector holds.
 * connect() drops the old connection, gathers the candidate addresses, races non-blocking sockets
 * to them, and hands the winner to adopt(). The owner thread does this work while another thread
 * may call abort(), so connection_ and aborted_ change only under guard_. The lookup and the race
 * poll aborted(), and adopt() checks it a last time, which leaves no moment at which a stop goes
 * unnoticed.
 */
#include "net/tcp_connector.h"

#include <utility>

#include "base/log.h"
#include "net/address_race.h"
#include "net/net_address.h"

namespace {

constexpr int32_t kReceiveBufferBytes = 65536;
constexpr int32_t kSendBufferBytes = 32768;
constexpr int32_t kAttemptDelayMs = 250;

// Attempts on the system's sockets, set up for the connection they may become.
class SocketAttempts final : public ConnectAttempts {
  public:
    platform::SocketHandle start(const platform::IpEndpoint& peer) override {
        // The socket takes the family of its peer, since one race may mix IPv4 and IPv6 addresses.
        const platform::SocketHandle socket = platform::openTcpSocket(peer.family);
        if (socket == platform::kNoSocket) {
            return socket;
        }
        platform::setSocketOption(socket, platform::SocketOption::kNoDelay, 1);
        // Buffer sizes are set before connecting because TCP settles its window scaling during the
        // connection handshake.
        platform::setSocketOption(socket, platform::SocketOption::kReceiveBuffer,
                                  kReceiveBufferBytes);
        platform::setSocketOption(socket, platform::SocketOption::kSendBuffer, kSendBufferBytes);
        // Must come before connectSocket(), which would otherwise block here and keep the other
        // addresses from being tried.
        platform::setNonBlocking(socket, true);
        // No error code is looked at: whether in progress or refused at once,
        // the wait settles it.
        platform::connectSocket(socket, peer);
        return socket;
    }

    std::vector<platform::ConnectState> wait(const std::vector<platform::SocketHandle>& sockets,
                                             int32_t timeoutMs) override {
        return platform::waitConnects(sockets, timeoutMs);
    }

    int32_t failure(platform::SocketHandle socket) override {
        return platform::pendingSocketError(socket);
    }

    void abandon(platform::SocketHandle socket) override { platform::closeSocket(socket); }
};

}  // namespace

TcpConnector::~TcpConnector() {
    close();
}

bool TcpConnector::connect(int32_t timeoutMs) {
    failure_ = Failure::kNone;
    // Dropped before the lookup, so after a failed lookup or race connection() is null rather than
    // the previous connection.
    close();
    const std::vector<platform::IpEndpoint> peers = findPeers();
    // Asked before the emptiness check, so that a lookup cut short by a stop is reported as
    // kAborted and not as an unknown host.
    if (aborted()) {
        failure_ = Failure::kAborted;
        return false;
    }
    if (peers.empty()) {
        failure_ = Failure::kUnresolved;
        logError(MAIN, "addr err");
        return false;
    }
    return race(peers, timeoutMs);
}

std::vector<platform::IpEndpoint> TcpConnector::findPeers() const {
    if (usePresetAddress) {
        return {platform::toIpEndpoint(presetAddress)};
    }
    NetAddress address(defaultPort);
    address.setAddress(server);
    std::vector<platform::IpEndpoint> peers =
        lookUpHost(address.host(), resolver_, [this] { return aborted(); });
    // The port comes from the server text or defaultPort, never from the lookup, so each address
    // gets it here.
    for (platform::IpEndpoint& peer : peers) {
        peer.port = static_cast<uint16_t>(address.port());
    }
    return peers;
}

bool TcpConnector::race(const std::vector<platform::IpEndpoint>& peers, int32_t timeoutMs) {
    SocketAttempts attempts;
    const RaceResult result = raceConnects(raceOrder(peers), attempts, {kAttemptDelayMs, timeoutMs},
                                           [this] { return aborted(); });
    switch (result.outcome) {
        case RaceResult::Outcome::kConnected:
            break;
        case RaceResult::Outcome::kNoSocket:
            failure_ = Failure::kNoSocket;
            logError(MAIN, "Failed to create socket when connect to fserver %s, reason %d",
                     server.c_str(), platform::lastSocketError());
            return false;
        case RaceResult::Outcome::kFailed:
            failure_ = Failure::kRefused;
            // Only a connect without a time-out logs the refusal; callers that pass a time-out
            // learn of it from lastFailure().
            if (timeoutMs < 0) {
                logError(MAIN, "Failed to connect to server %s, reason %d", server.c_str(),
                         result.error);
            }
            return false;
        case RaceResult::Outcome::kTimedOut:
            failure_ = Failure::kTimedOut;
            return false;
        case RaceResult::Outcome::kStopped:
            failure_ = Failure::kAborted;
            return false;
    }
    if (!adopt(result.socket)) {
        failure_ = Failure::kAborted;
        return false;
    }
    connection_->peer = result.peer;
    return connection_->setBlocking(blockingAfterConnect);
}

bool TcpConnector::adopt(platform::SocketHandle socket) {
    RefPtr<Connection> fresh(new Connection(socket));
    RefPtr<Connection> previous;
    bool aborted;
    {
        // Swapping the connection and reading the flag under one lock closes the gap between them:
        // an earlier abort() is seen in aborted_, a later one finds the fresh connection and
        // aborts it.
        std::lock_guard<std::mutex> lock(guard_);
        previous = std::exchange(connection_, fresh);
        aborted = aborted_;
    }
    // Released outside the lock: its destructor closes its socket.
    previous.reset();
    return !aborted;
}

void TcpConnector::close() {
    RefPtr<Connection> previous;
    {
        // The connection is taken out under the lock and closed after it, so a concurrent abort()
        // finds either the whole connection or none. A pending abort stays pending.
        std::lock_guard<std::mutex> lock(guard_);
        previous = std::move(connection_);
    }
    if (previous) {
        previous->close();
    }
}

void TcpConnector::abort() {
    // Held across the connection's abort() so that the owner thread cannot swap out and release
    // the connection meanwhile.
    std::lock_guard<std::mutex> lock(guard_);
    aborted_ = true;
    if (connection_) {
        connection_->abort();
    }
}

void TcpConnector::clearAbort() {
    std::lock_guard<std::mutex> lock(guard_);
    aborted_ = false;
}

bool TcpConnector::aborted() const {
    std::lock_guard<std::mutex> lock(guard_);
    return aborted_;
}
