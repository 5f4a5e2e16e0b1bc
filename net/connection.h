#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "base/ref_counted.h"
#include "net/connection_filter.h"
#include "platform/socket.h"

// One connected TCP socket with reads bounded by time-outs (milliseconds;
// negative waits without limit). Reads go through one 64 KiB buffer, so lines
// cost one receive per buffer rather than per byte; readSome and readFull
// hand out buffered bytes first and receive straight into the caller's
// buffer once it is empty.
//
// Thread rule: one owner thread makes every call except abort(), which any
// thread may make to break a blocked exchange. abort() only shuts the socket
// down; the owner closes it, so a handle number is never reused while the
// owner still waits on it.
class Connection final : public CReferenced {
  public:
    // The buffer readLine() takes; a line that fills it is cut and continues
    // with the next call.
    static constexpr int32_t kLineBufferSize = 1500;
    static constexpr int32_t kReadBufferSize = 64 * 1024;

    explicit Connection(platform::SocketHandle socket);
    ~Connection() override;

    // Length of the line without its line end; -1 when the whole line did not
    // arrive within the time-out or the socket would block; -2 when there is
    // no socket, the peer closed or the socket failed. A line that fills the
    // buffer gives kLineBufferSize with kLineBufferSize - 1 bytes of text.
    int32_t readLine(char* buffer, int32_t timeoutMs);
    // size on success; fewer when a wait timed out or the socket would block;
    // -1 when there is no socket, the peer closed or the socket failed.
    int32_t readFull(void* buffer, int32_t size, int32_t timeoutMs);
    // One receive: the count, 0 when nothing came in time, -1 as readFull.
    int32_t readSome(void* buffer, int32_t size, int32_t timeoutMs);
    // Bytes sent (callers compare with length); -1 when there is no socket or
    // the very first send fails.
    int32_t sendAll(const void* data, int32_t length);

    bool waitReadable(int32_t timeoutMs) const;
    bool waitWritable(int32_t timeoutMs) const;
    bool setBlocking(bool blocking);

    void close();
    // Any thread: wakes every wait and read of the owner, which then fails.
    void abort();

    // Still fit to carry a new request: open, nothing unread in the buffer,
    // and the peer has neither closed nor sent anything unasked.
    bool idle() const;
    // From now on every byte goes through filter (TLS, say) instead of
    // straight over the socket, which the filter has made non-blocking.
    void setFilter(std::unique_ptr<ConnectionFilter> filter);
    // The socket under the connection, for a filter to run its handshake on.
    platform::SocketHandle socket() const { return socket_.load(); }

    // Bytes received over the connection's life, buffered ones included.
    uint64_t receivedBytes() const { return receivedBytes_; }

    bool blocking() const { return blocking_; }
    // Code of the last failed read; 0 after an orderly close by the peer.
    int32_t lastError() const { return lastError_; }

    platform::IpEndpoint peer;

  private:
    enum class Received { kData, kPeerClosed, kWouldBlock, kFailed };
    // One receive into buffer; notes lastError and logs a socket failure.
    Received receiveOnce(platform::SocketHandle socket, void* buffer, int32_t size, int32_t& count);

    Received receiveFiltered(void* buffer, int32_t size, int32_t& count);
    // Waits for data and receives it once. A filter may find that what
    // arrived is not yet enough to hand out (part of a TLS record), and waits
    // on until the time-out.
    Received receiveWithin(platform::SocketHandle socket, void* buffer, int32_t size,
                           int32_t timeoutMs, int32_t& count);
    bool waitForData(platform::SocketHandle socket, int32_t timeoutMs) const;

    enum class Filled { kData, kTimedOut, kClosed };
    // Receives into the empty read buffer.
    Filled fill(int32_t timeoutMs);
    // Moves up to size buffered bytes out; the count.
    int32_t takeBuffered(char* out, int32_t size);

    std::mutex closing_;  // keeps close() and abort() apart
    std::atomic<platform::SocketHandle> socket_;
    bool blocking_ = true;
    int32_t lastError_ = 0;
    std::unique_ptr<ConnectionFilter> filter_;
    std::unique_ptr<char[]> readBuffer_;
    int32_t bufferBegin_ = 0;
    int32_t bufferEnd_ = 0;
    uint64_t receivedBytes_ = 0;
};
