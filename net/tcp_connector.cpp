#include "net/tcp_connector.h"

#include <utility>

#include "base/log.h"
#include "net/net_address.h"

namespace {

constexpr int32_t kReceiveBufferBytes = 65536;
constexpr int32_t kSendBufferBytes = 32768;

}  // namespace

TcpConnector::~TcpConnector() {
    close();
}

bool TcpConnector::connect(int32_t timeoutMs) {
    failure_ = Failure::kNone;
    platform::SocketHandle socket = platform::openTcpSocket();
    if (socket == platform::kNoSocket) {
        failure_ = Failure::kNoSocket;
        logError(MAIN, "Failed to create socket when connect to fserver %s, reason %d",
                 server.c_str(), platform::lastSocketError());
        return false;
    }
    if (!adopt(socket)) {
        failure_ = Failure::kAborted;
        return false;
    }
    platform::setSocketOption(socket, platform::SocketOption::kNoDelay, 1);
    platform::setSocketOption(socket, platform::SocketOption::kReceiveBuffer, kReceiveBufferBytes);
    platform::setSocketOption(socket, platform::SocketOption::kSendBuffer, kSendBufferBytes);

    if (!findPeer(connection_->peer)) {
        failure_ = Failure::kUnresolved;
        return false;
    }
    if (timeoutMs < 0) {
        if (!connection_->setBlocking(blockingAfterConnect)) {
            failure_ = Failure::kNoSocket;
            return false;
        }
    } else {
        connection_->setBlocking(false);
    }
    return judgeConnect(platform::connectSocket(socket, connection_->peer), timeoutMs);
}

bool TcpConnector::findPeer(platform::Ipv4Endpoint& peer) const {
    if (usePresetAddress) {
        peer = presetAddress;
        return true;
    }
    NetAddress address(defaultPort);
    address.setAddress(server);
    address.resolve();
    if (!address.resolved()) {
        logError(MAIN, "addr err");
        return false;
    }
    peer = address.endpoint();
    return true;
}

// No error code is looked at: on a socket with a time-out any failing connect,
// in progress or refused, is settled by the writability wait.
bool TcpConnector::judgeConnect(bool connected, int32_t timeoutMs) {
    if (!connected && !blockingAfterConnect) {
        return true;
    }
    if (timeoutMs < 0) {
        if (!connected) {
            int32_t reason = platform::lastSocketError();
            failure_ = Failure::kRefused;
            close();
            logError(MAIN, "Failed to connect to server %s, reason %d", server.c_str(), reason);
        }
        return connected;
    }
    if (!connection_->waitWritable(timeoutMs)) {
        // An error left on the socket means the peer answered: it refused.
        failure_ = aborted()                              ? Failure::kAborted
                   : connection_->waitWritableOrFailed(0) ? Failure::kRefused
                                                          : Failure::kTimedOut;
        return false;
    }
    return connection_->setBlocking(blockingAfterConnect);
}

bool TcpConnector::adopt(platform::SocketHandle socket) {
    RefPtr<Connection> fresh(new Connection(socket));
    RefPtr<Connection> previous;
    bool aborted;
    {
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
        std::lock_guard<std::mutex> lock(guard_);
        previous = std::move(connection_);
    }
    if (previous) {
        previous->close();
    }
}

void TcpConnector::abort() {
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
