// The two ways VHttp reads a body: by its announced Content-Length, paced and
// resumable, or as chunks, whole or not at all.

#include <algorithm>

#include "base/text.h"
#include "base/thread_if.h"
#include "base/tick_count.h"
#include "net/connection.h"
#include "net/transfer_pacing.h"
#include "net/vhttp.h"

namespace {

// Blocks of one Ethernet payload keep the pause and limit checks frequent.
constexpr int32_t kBlockSize = 1500;
constexpr uint32_t kPausePollMs = 2;
// A stop must not wait out a whole throttle window.
constexpr uint32_t kThrottleSliceMs = 10;
// Eight hex digits already reach the 32-bit limit.
constexpr int32_t kMaxChunkSizeLine = 8;

RefPtr<MemStream> joinChunks(const std::vector<RefPtr<MemStream>>& chunks, uint32_t total) {
    RefPtr<MemStream> joined = MemStream::create(total);
    if (joined) {
        for (const RefPtr<MemStream>& chunk : chunks) {
            joined->write(chunk->size(), chunk->data());
        }
    }
    return joined;
}

}  // namespace

VHttp::Outcome VHttp::readLengthBody(Connection& connection, Call& call,
                                     RefPtr<MemStream>& result) {
    if (!prepareLengthBody(call)) {
        return Outcome::kDone;
    }
    MemStream& body = *call.heldBody;
    Throttle throttle(speedLimit.load());
    char block[kBlockSize];
    for (;;) {
        waitWhilePaused();
        if (abortRequested()) {
            return Outcome::kDone;
        }
        // Never past the announced length: a peer that sends more would
        // otherwise end the body early with bytes that never arrived.
        uint32_t room = body.size() - body.writePosition();
        int32_t n =
            connection.readSome(block, static_cast<int32_t>(std::min<uint32_t>(room, kBlockSize)),
                                call.options.timeoutMs);
        if (n <= 0) {
            return Outcome::kRetry;
        }
        if (limitChanged.exchange(false)) {
            throttle.setLimit(speedLimit.load());
        }
        sleepUnlessAborted(throttle.onBlock(static_cast<uint32_t>(n), tickCount()));
        body.write(static_cast<uint32_t>(n), block);
        bytesReceived_ += static_cast<uint32_t>(n);
        countReadout(static_cast<uint32_t>(n));
        reportProgress();
        if (bytesReceived_ >= expectedLength_) {
            result = call.heldBody;
            return Outcome::kDone;
        }
    }
}

// False when there is nothing to read into: no usable length, a length we
// cannot hold, or a resumed part that does not fill the held body exactly.
bool VHttp::prepareLengthBody(Call& call) {
    if (call.announcedLength == 0) {
        return false;
    }
    if (call.heldBody) {
        return call.heldBody->size() - call.heldBody->writePosition() == call.announcedLength;
    }
    if (call.announcedLength > maxBodyBytes_) {
        return false;
    }
    call.heldBody = MemStream::create(call.announcedLength);
    expectedLength_ = call.announcedLength;
    return static_cast<bool>(call.heldBody);
}

VHttp::Outcome VHttp::readChunkedBody(Connection& connection, const Call& call,
                                      RefPtr<MemStream>& result) {
    std::vector<RefPtr<MemStream>> chunks;
    uint32_t total = 0;
    ChunksEnd end = readChunks(connection, call.options.timeoutMs, chunks, total);
    connection.close();
    if (end == ChunksEnd::kIncomplete) {
        // Nothing of this attempt is kept, so the next one starts from zero.
        bytesReceived_ = 0;
        return Outcome::kRetry;
    }
    if (end == ChunksEnd::kComplete) {
        result = joinChunks(chunks, total);
    }
    return Outcome::kDone;
}

VHttp::ChunksEnd VHttp::readChunks(Connection& connection, int32_t timeoutMs,
                                   std::vector<RefPtr<MemStream>>& chunks, uint32_t& total) {
    char line[Connection::kLineBufferSize];
    int32_t length = connection.readLine(line, timeoutMs);
    for (;;) {
        if (length <= 0) {
            return ChunksEnd::kIncomplete;
        }
        if (length > kMaxChunkSizeLine || abortRequested()) {
            return ChunksEnd::kRefused;
        }
        int32_t size = parseHex(line);
        if (size <= 0) {
            return ChunksEnd::kComplete;
        }
        uint32_t chunkSize = static_cast<uint32_t>(size);
        if (chunkSize > maxBodyBytes_ - total) {
            return ChunksEnd::kRefused;
        }
        RefPtr<MemStream> chunk = MemStream::create(chunkSize);
        if (!chunk) {
            return ChunksEnd::kRefused;
        }
        if (connection.readFull(chunk->data(), size, timeoutMs) != size) {
            return ChunksEnd::kIncomplete;
        }
        chunks.push_back(chunk);
        total += chunkSize;
        bytesReceived_ += chunkSize;
        countReadout(chunkSize);
        reportProgress();
        if (connection.readLine(line, timeoutMs) != 0) {
            return ChunksEnd::kIncomplete;
        }
        length = connection.readLine(line, timeoutMs);
    }
}

void VHttp::waitWhilePaused() const {
    while (paused() && !abortRequested()) {
        sleepMs(kPausePollMs);
    }
}

void VHttp::sleepUnlessAborted(uint32_t ms) const {
    while (ms > 0 && !abortRequested()) {
        uint32_t slice = std::min(ms, kThrottleSliceMs);
        sleepMs(slice);
        ms -= slice;
    }
}
