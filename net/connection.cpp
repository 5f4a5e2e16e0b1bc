#include "net/connection.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/log.h"
#include "base/tick_count.h"

namespace {

// A time-out that covers a whole operation rather than each wait in it.
class Deadline {
  public:
    explicit Deadline(int32_t timeoutMs) : timeoutMs_(timeoutMs), start_(tickCount()) {}

    int32_t remainingMs() const {
        if (timeoutMs_ < 0) {
            return -1;
        }
        uint32_t elapsed = tickCount() - start_;
        return elapsed >= static_cast<uint32_t>(timeoutMs_)
                   ? 0
                   : timeoutMs_ - static_cast<int32_t>(elapsed);
    }

  private:
    int32_t timeoutMs_;
    uint32_t start_;
};

}  // namespace

Connection::Connection(platform::SocketHandle socket) : socket_(socket) {}

Connection::~Connection() {
    close();
}

Connection::Received Connection::receiveOnce(platform::SocketHandle socket, void* buffer,
                                             int32_t size, int32_t& count) {
    if (filter_) {
        return receiveFiltered(buffer, size, count);
    }
    count = platform::receive(socket, buffer, size);
    if (count > 0) {
        receivedBytes_ += static_cast<uint64_t>(count);
        return Received::kData;
    }
    if (count == 0) {
        lastError_ = 0;
        return Received::kPeerClosed;
    }
    lastError_ = platform::lastSocketError();
    if (platform::isWouldBlock(lastError_)) {
        return Received::kWouldBlock;
    }
    logError(MAIN, "WSAGetLastError:%d", lastError_);
    return Received::kFailed;
}

Connection::Received Connection::receiveFiltered(void* buffer, int32_t size, int32_t& count) {
    count = 0;
    switch (filter_->receive(buffer, size, count)) {
        case ConnectionFilter::Io::kDone:
            receivedBytes_ += static_cast<uint64_t>(count);
            return Received::kData;
        case ConnectionFilter::Io::kPeerClosed:
            lastError_ = 0;
            return Received::kPeerClosed;
        case ConnectionFilter::Io::kWouldBlock:
            return Received::kWouldBlock;
        case ConnectionFilter::Io::kFailed:
            break;
    }
    lastError_ = platform::lastSocketError();
    return Received::kFailed;
}

Connection::Received Connection::receiveWithin(platform::SocketHandle socket, void* buffer,
                                               int32_t size, int32_t timeoutMs, int32_t& count) {
    Deadline deadline(timeoutMs);
    for (;;) {
        if (!waitForData(socket, deadline.remainingMs())) {
            return Received::kWouldBlock;
        }
        Received received = receiveOnce(socket, buffer, size, count);
        if (received != Received::kWouldBlock || !filter_ || deadline.remainingMs() == 0) {
            return received;
        }
    }
}

bool Connection::waitForData(platform::SocketHandle socket, int32_t timeoutMs) const {
    return (filter_ && filter_->hasPending()) || platform::waitReadable(socket, timeoutMs);
}

Connection::Filled Connection::fill(int32_t timeoutMs) {
    platform::SocketHandle socket = socket_.load();
    if (socket == platform::kNoSocket) {
        return Filled::kClosed;
    }
    if (!readBuffer_) {
        readBuffer_ = std::make_unique<char[]>(kReadBufferSize);
    }
    bufferBegin_ = 0;
    bufferEnd_ = 0;
    int32_t got = 0;
    switch (receiveWithin(socket, readBuffer_.get(), kReadBufferSize, timeoutMs, got)) {
        case Received::kData:
            bufferEnd_ = got;
            return Filled::kData;
        case Received::kWouldBlock:
            return Filled::kTimedOut;
        case Received::kPeerClosed:
        case Received::kFailed:
            break;
    }
    return Filled::kClosed;
}

int32_t Connection::takeBuffered(char* out, int32_t size) {
    int32_t count = std::min(size, bufferEnd_ - bufferBegin_);
    if (count > 0) {
        std::memcpy(out, readBuffer_.get() + bufferBegin_, static_cast<size_t>(count));
        bufferBegin_ += count;
    }
    return std::max(count, 0);
}

// A slow peer may send one byte per wait; the deadline keeps such a line
// from taking more than one time-out in all.
int32_t Connection::readLine(char* buffer, int32_t timeoutMs) {
    std::memset(buffer, 0, kLineBufferSize);
    Deadline deadline(timeoutMs);
    int32_t length = 0;
    for (;;) {
        while (bufferBegin_ < bufferEnd_) {
            char byte = readBuffer_[static_cast<size_t>(bufferBegin_++)];
            buffer[length++] = byte;
            if (byte == '\n') {
                int32_t end = length - 1;
                if (end > 0 && buffer[end - 1] == '\r') {
                    --end;
                }
                buffer[end] = '\0';
                return end;
            }
            if (length + 1 == kLineBufferSize) {
                buffer[length] = '\0';
                return kLineBufferSize;
            }
        }
        switch (fill(deadline.remainingMs())) {
            case Filled::kData:
                break;
            case Filled::kTimedOut:
                logError(MAIN, "read line err");
                buffer[length] = '\0';
                return -1;
            case Filled::kClosed:
                return -2;
        }
    }
}

int32_t Connection::readFull(void* buffer, int32_t size, int32_t timeoutMs) {
    char* bytes = static_cast<char*>(buffer);
    int32_t count = size > 0 ? takeBuffered(bytes, size) : 0;
    while (count < size) {
        platform::SocketHandle socket = socket_.load();
        if (socket == platform::kNoSocket) {
            return -1;
        }
        int32_t got = 0;
        switch (receiveWithin(socket, bytes + count, size - count, timeoutMs, got)) {
            case Received::kData:
                count += got;
                break;
            case Received::kWouldBlock:
                return count;
            case Received::kPeerClosed:
            case Received::kFailed:
                return -1;
        }
    }
    return count;
}

int32_t Connection::readSome(void* buffer, int32_t size, int32_t timeoutMs) {
    platform::SocketHandle socket = socket_.load();
    if (socket == platform::kNoSocket) {
        return -1;
    }
    if (bufferBegin_ < bufferEnd_) {
        return takeBuffered(static_cast<char*>(buffer), size);
    }
    int32_t got = 0;
    switch (receiveWithin(socket, buffer, size, timeoutMs, got)) {
        case Received::kData:
            return got;
        case Received::kWouldBlock:
            return 0;
        case Received::kPeerClosed:
        case Received::kFailed:
            break;
    }
    return -1;
}

bool Connection::idle() const {
    platform::SocketHandle socket = socket_.load();
    return socket != platform::kNoSocket && bufferBegin_ == bufferEnd_ && !waitForData(socket, 0);
}

int32_t Connection::sendAll(const void* data, int32_t length) {
    platform::SocketHandle socket = socket_.load();
    if (socket == platform::kNoSocket) {
        return -1;
    }
    const char* bytes = static_cast<const char*>(data);
    int32_t sent = 0;
    while (sent < length) {
        if (!platform::waitWritable(socket, -1)) {
            return sent;
        }
        int32_t n = 0;
        if (filter_) {
            ConnectionFilter::Io io = filter_->send(bytes + sent, length - sent, n);
            if (io == ConnectionFilter::Io::kWouldBlock) {
                continue;
            }
            n = io == ConnectionFilter::Io::kDone ? n : -1;
        } else {
            n = platform::sendBytes(socket, bytes + sent, length - sent);
        }
        if (n < 0) {
            return sent == 0 ? -1 : sent;
        }
        sent += n;
    }
    return sent;
}

bool Connection::waitReadable(int32_t timeoutMs) const {
    return platform::waitReadable(socket_.load(), timeoutMs);
}

bool Connection::waitWritable(int32_t timeoutMs) const {
    return platform::waitWritable(socket_.load(), timeoutMs);
}

bool Connection::setBlocking(bool blocking) {
    blocking_ = blocking;
    if (!platform::setNonBlocking(socket_.load(), !blocking)) {
        logError(MAIN, "Error setting Connection FIONBIO: %s",
                 platform::socketErrorText(platform::lastSocketError()).c_str());
        return false;
    }
    return true;
}

void Connection::setFilter(std::unique_ptr<ConnectionFilter> filter) {
    filter_ = std::move(filter);
}

void Connection::close() {
    std::lock_guard<std::mutex> lock(closing_);
    platform::closeSocket(socket_.exchange(platform::kNoSocket));
}

void Connection::abort() {
    std::lock_guard<std::mutex> lock(closing_);
    platform::shutdownSocket(socket_.load());
}
