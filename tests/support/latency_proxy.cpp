/*
 * Relays loopback connections to a target port, holding data back to imitate distance and a slow
 * line. One thread accepts clients and opens a server connection for each; two relay threads per
 * connection then move bytes, one in each direction. A relay queues what it reads with a departure
 * time and sends it once that time has come. The threads watch stopping_, and the destructor joins
 * them before it closes the sockets they use.
 */
#include "tests/support/latency_proxy.h"

#include <chrono>
#include <deque>

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
// How long a blocked wait goes before it looks at the stop flag again.
constexpr int32_t kStopCheckMs = 10;
constexpr int32_t kPieceSize = 64 * 1024;

int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Piece {
    // On the steady clock, so changes of the system time do not disturb the delays.
    int64_t dueUs;
    std::string bytes;  // empty: the end of the stream
};

// Carries on after partial sends; false once a send moves nothing or fails.
bool sendAll(platform::SocketHandle socket, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        int32_t n = platform::sendBytes(socket, bytes.data() + sent,
                                        static_cast<int32_t>(bytes.size() - sent));
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// The round trip is split evenly: 50 ms becomes 25000 microseconds each way.
LatencyProxy::LatencyProxy(uint16_t targetPort, int32_t roundTripMs, uint64_t bytesPerSecond)
    : targetPort_(targetPort),
      oneWayUs_(int64_t{roundTripMs} * 1000 / 2),
      bytesPerSecond_(bytesPerSecond) {
    listener_ = platform::openTcpListener({kLoopback, 0}, 64);
    // A client may vanish between the wait and the accept, which must not block then.
    platform::setNonBlocking(listener_, true);
    if (auto local = platform::localEndpoint(listener_)) {
        port_ = local->port;
    }
    acceptor_ = std::thread([this] { acceptConnections(); });
}

LatencyProxy::~LatencyProxy() {
    stopping_ = true;
    // With the acceptor gone, sockets_ and relays_ no longer grow, so the loops below can walk
    // them.
    acceptor_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (platform::SocketHandle socket : sockets_) {
            // The shutdown wakes relays blocked in a send or receive. Closing waits until they are
            // joined, since a closed handle could be reused while a relay still holds it.
            platform::shutdownSocket(socket);
        }
    }
    for (std::thread& relay : relays_) {
        relay.join();
    }
    for (platform::SocketHandle socket : sockets_) {
        platform::closeSocket(socket);
    }
    platform::closeSocket(listener_);
}

std::string LatencyProxy::hostPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

int LatencyProxy::connectionCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

void LatencyProxy::acceptConnections() {
    while (!stopping_) {
        if (!platform::waitReadable(listener_, kStopCheckMs)) {
            continue;
        }
        platform::SocketHandle client = platform::acceptConnection(listener_);
        if (client == platform::kNoSocket) {
            continue;
        }
        // Relays rely on blocking sends: sendAll takes any result of 0 or less as failure.
        platform::setNonBlocking(client, false);
        platform::SocketHandle server = platform::openTcpSocket();
        if (server == platform::kNoSocket ||
            !platform::connectSocket(server, {kLoopback, targetPort_})) {
            platform::closeSocket(server);
            platform::closeSocket(client);
            continue;
        }
        // Without this, Nagle's algorithm could add delays of its own to the simulated ones.
        platform::setSocketOption(client, platform::SocketOption::kNoDelay, 1);
        platform::setSocketOption(server, platform::SocketOption::kNoDelay, 1);
        std::lock_guard<std::mutex> lock(mutex_);
        ++connections_;
        sockets_.push_back(client);
        sockets_.push_back(server);
        relays_.emplace_back([this, client, server] { relay(client, server); });
        relays_.emplace_back([this, client, server] { relay(server, client); });
    }
}

// Reads whatever arrives, stamps it with the time it may leave, and sends
// what is due; the rate limit pushes a piece's departure further back.
void LatencyProxy::relay(platform::SocketHandle from, platform::SocketHandle to) {
    std::deque<Piece> pending;
    std::string block(kPieceSize, '\0');
    bool ended = false;
    // When the rate-limited line has finished sending everything queued so far.
    int64_t nextFreeUs = 0;
    while (!stopping_) {
        int64_t now = nowUs();
        while (!pending.empty() && pending.front().dueUs <= now) {
            Piece& piece = pending.front();
            if (piece.bytes.empty()) {
                // Only this direction ends; the other relay may still be delivering its bytes.
                platform::shutdownSending(to);
                return;
            }
            if (!sendAll(to, piece.bytes)) {
                platform::shutdownSocket(from);
                return;
            }
            pending.pop_front();
        }
        int64_t waitUs = pending.empty() ? kStopCheckMs * 1000 : pending.front().dueUs - now;
        // Rounded down to whole milliseconds and capped: 3700 microseconds give 3, 40000 give 10.
        int32_t waitMs = static_cast<int32_t>(std::min<int64_t>(waitUs / 1000, kStopCheckMs));
        if (ended) {
            // Once the source has ended it would count as readable at once, so the rest of the
            // delay is slept through.
            sleepUnlessStopping(std::min<int64_t>(waitUs, kStopCheckMs * 1000));
            continue;
        }
        if (!platform::waitReadable(from, waitMs)) {
            continue;
        }
        int32_t got = platform::receive(from, block.data(), kPieceSize);
        now = nowUs();
        int64_t due = now + oneWayUs_;
        if (got <= 0) {
            ended = true;
            // The end mark is never due before the data queued ahead of it.
            pending.push_back({std::max(due, nextFreeUs), {}});
            continue;
        }
        if (bytesPerSecond_ != 0) {
            // At 1000000 bytes per second a 65536-byte block takes 65536 microseconds. Two blocks
            // read at times 0 and 10000 leave at 65536 and 131072, even if the one-way delay is
            // only 25000.
            nextFreeUs = std::max(nextFreeUs, now) +
                         static_cast<int64_t>(uint64_t(got) * 1000000 / bytesPerSecond_);
            due = std::max(due, nextFreeUs);
        }
        pending.push_back({due, block.substr(0, static_cast<size_t>(got))});
    }
}

bool LatencyProxy::sleepUnlessStopping(int64_t microseconds) const {
    if (microseconds > 0 && !stopping_) {
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    }
    return !stopping_;
}
