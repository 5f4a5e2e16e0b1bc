// The two ways VHttp reads a body, both streamed into the call's sink and
// both paced: by its announced length, or as chunks up to the final empty
// one. A body is checked against the call's limit and, when it resumes an
// earlier one, against what was asked, before its first byte is taken.

#include <algorithm>

#include "base/log.h"
#include "base/text.h"
#include "base/thread_if.h"
#include "base/tick_count.h"
#include "net/connection.h"
#include "net/transfer_pacer.h"
#include "net/vhttp.h"

namespace {

// Also bounds how late a paused body notices that it may continue or was aborted, since the pause
// is a polling loop.
constexpr uint32_t kPausePollMs = 2;
// A stop must not wait out a whole throttle window.
constexpr uint32_t kThrottleSliceMs = 10;
// Under a speed limit blocks shrink to about this share of a second's worth,
// so the pace stays even.
constexpr uint32_t kLimitedBlocksPerSecond = 8;
// The floor takes over below 12000 bytes per second: at 8000 an eighth would be 1000 bytes, so
// blocks stay at 1500.
constexpr uint32_t kSmallestBlock = 1500;

}  // namespace

// Every check comes before restartAt, so a refused response never reaches the sink. What is held
// from an earlier attempt is kept only for a 206 that passes checkPartial.
VHttp::Outcome VHttp::startBody(Call& call, const Head& head) {
    if (head.lengthMalformed) {
        return fail(HttpFailure::kPermanent, "malformed Content-Length from " + serverText(call));
    }
    // Without either, only the closing of the connection would mark the end, and a broken transfer
    // would look like a complete one.
    if (!head.chunked && !head.length) {
        return fail(HttpFailure::kPermanent,
                    "response from " + serverText(call) + " has no Content-Length");
    }
    if (checkCoding(call, head) == Outcome::kFailed) {
        return Outcome::kFailed;
    }
    uint64_t offset = 0;
    std::optional<uint64_t> length = head.chunked ? std::nullopt : head.length;
    if (statusCode_ == 206) {
        if (checkPartial(call, head) == Outcome::kFailed) {
            return Outcome::kFailed;
        }
        // Both ends of a Content-Range are inclusive: bytes 500-999/2000 gives offset 500, length
        // 500 and total 2000.
        offset = head.range->first;
        length = head.range->last - head.range->first + 1;
        call.total = head.range->total;
    } else {
        // A whole body, whatever was asked: anything held from before is void.
        bytesReceived_ = 0;
        expectedLength_ = 0;
        progressThreshold_ = 0;
        call.total = length;
    }
    if (length) {
        // The min keeps the unsigned subtraction from wrapping. With a limit of 1000 and 600 bytes
        // held, a part of up to 400 passes; once the limit is reached the room is 0.
        if (*length > call.limit - std::min(call.limit, bytesReceived_)) {
            return fail(HttpFailure::kPermanent,
                        "body larger than the " + std::to_string(call.limit) + "-byte limit");
        }
        // The first part fixes the expected length, counted from the start of the asked range. If
        // it announced 1000 and 400 arrived, a resuming 206 must bring exactly 600.
        if (bytesReceived_ == 0) {
            expectedLength_ = *length;
        } else if (bytesReceived_ + *length != expectedLength_) {
            return fail(HttpFailure::kPermanent, "resumed body from " + serverText(call) +
                                                     " does not fill the part still missing");
        }
    }
    // The offset is a position in the whole resource, not in the asked range; the length is empty
    // for a chunked body.
    if (!call.sink.restartAt(offset, length)) {
        return fail(HttpFailure::kPermanent, "the body cannot be stored");
    }
    startReadout();
    throttle_.setLimit(speedLimit.load());
    // Must be set before either reader runs, because bodyWaitMs, receiveBlock and failBrokenBody
    // dereference it. Starting it anew here keeps the time between attempts out of the
    // measurement.
    call.stall.emplace(stallRule, tickCount());
    Connection& connection = *connector_.connection();
    return head.chunked ? readChunkedBody(connection, call, head)
                        : readLengthBody(connection, call, head, *length);
}

// A part is only glued to what is held when it is the very part asked for.
VHttp::Outcome VHttp::checkPartial(const Call& call, const Head& head) {
    std::optional<uint64_t> start = requestedStart(call);
    std::string from = " from " + serverText(call);
    if (!start) {
        return fail(HttpFailure::kPermanent, "HTTP 206" + from + " to a request without Range");
    }
    if (!head.range) {
        return fail(HttpFailure::kPermanent, "HTTP 206" + from + " without a usable Content-Range");
    }
    const ContentRange& range = *head.range;
    std::string named = "Content-Range bytes " + std::to_string(range.first) + "-" +
                        std::to_string(range.last) + "/" + std::to_string(range.total) + from;
    if (range.first != *start) {
        return fail(HttpFailure::kPermanent,
                    named + " does not start at the asked " + std::to_string(*start));
    }
    // The total comes from an earlier response of the same call; a different one means the
    // resource changed, so its bytes must not be joined to those held. After a chunked whole body
    // there is no total to compare.
    if (call.total && range.total != *call.total) {
        return fail(HttpFailure::kPermanent,
                    named + " does not name the expected total " + std::to_string(*call.total));
    }
    const Options& options = call.options;
    // With rangeStart 100 and rangeLength 50 the last byte allowed is 149. A part that ends
    // earlier passes here, and a rangeLength of 0 or less sets no end.
    if (options.rangeLength > 0 &&
        range.last >= options.rangeStart + static_cast<uint64_t>(options.rangeLength)) {
        return fail(HttpFailure::kPermanent, named + " ends past the asked range");
    }
    if (head.chunked || (head.length && *head.length != range.last - range.first + 1)) {
        return fail(HttpFailure::kPermanent, named + " does not match its body's length");
    }
    return Outcome::kDone;
}

// Only a document asked for with gzip may come encoded; any other body is
// taken as the bytes it is checked against.
VHttp::Outcome VHttp::checkCoding(const Call& call, const Head& head) {
    // Noted before the decision, so it tells what the response named even when the body is then
    // refused.
    gzipped_ = equalsNoCase(head.coding, "gzip");
    if (head.coding.empty() || equalsNoCase(head.coding, "identity") ||
        (gzipped_ && call.options.acceptGzip)) {
        return Outcome::kDone;
    }
    logError(MAIN, "Unasked Content-Encoding");
    return fail(HttpFailure::kPermanent, "body from " + serverText(call) +
                                             " sent with Content-Encoding " + head.coding +
                                             ", which was not asked for");
}

VHttp::Outcome VHttp::readLengthBody(Connection& connection, Call& call, const Head& head,
                                     uint64_t length) {
    // Never past the announced length: bytes after it are the next response's.
    for (uint64_t remaining = length; remaining > 0;) {
        // receiveBlock reports its count only through bytesReceived_, so the difference is what
        // this block brought. A failure may set that counter to 0, which is why the return comes
        // before the subtraction.
        uint64_t before = bytesReceived_;
        if (receiveBlock(connection, call, remaining) == Outcome::kFailed) {
            return Outcome::kFailed;
        }
        remaining -= bytesReceived_ - before;
    }
    keepOrClose(head, true);
    return Outcome::kDone;
}

// Each round takes a size line, that many data bytes and the empty line closing the chunk; a size
// of 0 ends the body. For example "5", five bytes, an empty line, then "0" and the trailer.
VHttp::Outcome VHttp::readChunkedBody(Connection& connection, Call& call, const Head& head) {
    char line[Connection::kLineBufferSize];
    const int32_t timeoutMs = call.options.timeoutMs;
    for (;;) {
        int32_t length = connection.readLine(line, bodyWaitMs(call));
        if (length < 0) {
            // From readLine, -1 is taken as a timeout and any other negative value as a closed
            // connection.
            return failBrokenBody(call, length == -1);
        }
        std::optional<uint64_t> size;
        // A result equal to the buffer size is not parsed, so it ends as a malformed size.
        if (length != Connection::kLineBufferSize) {
            size = parseChunkSize(line);
        }
        if (!size) {
            return fail(HttpFailure::kPermanent, "malformed chunk size from " + serverText(call));
        }
        // The body is already whole here, so a bad trailer costs only the connection and not the
        // result.
        if (*size == 0) {
            keepOrClose(head, readTrailer(connection, timeoutMs));
            return Outcome::kDone;
        }
        if (readChunkData(connection, call, *size) == Outcome::kFailed) {
            return Outcome::kFailed;
        }
        length = connection.readLine(line, bodyWaitMs(call));
        if (length < 0) {
            return failBrokenBody(call, length == -1);
        }
        if (length != 0) {
            return fail(HttpFailure::kPermanent,
                        "chunk from " + serverText(call) + " not followed by a line end");
        }
    }
}

VHttp::Outcome VHttp::readChunkData(Connection& connection, Call& call, uint64_t size) {
    // No total was announced, so the limit is checked chunk by chunk before the data is read: with
    // a limit of 1000 and 900 received, a chunk of 200 is refused.
    if (size > call.limit - std::min(call.limit, bytesReceived_)) {
        return fail(HttpFailure::kPermanent,
                    "body larger than the " + std::to_string(call.limit) + "-byte limit");
    }
    for (uint64_t remaining = size; remaining > 0;) {
        uint64_t before = bytesReceived_;
        if (receiveBlock(connection, call, remaining) == Outcome::kFailed) {
            return Outcome::kFailed;
        }
        remaining -= bytesReceived_ - before;
    }
    return Outcome::kDone;
}

// The trailer is skipped; false when it did not end cleanly, so the
// connection cannot carry another request.
bool VHttp::readTrailer(Connection& connection, int32_t timeoutMs) {
    char line[Connection::kLineBufferSize];
    // The <= leaves room for the closing empty line after kMaxHeaderLines trailer lines. The
    // timeout applies to each line separately.
    for (int32_t lines = 0; lines <= kMaxHeaderLines; ++lines) {
        int32_t length = connection.readLine(line, timeoutMs);
        if (length == 0) {
            return true;
        }
        if (length < 0 || length == Connection::kLineBufferSize) {
            return false;
        }
    }
    return false;
}

VHttp::Outcome VHttp::receiveBlock(Connection& connection, Call& call, uint64_t remaining) {
    // Time spent paused must not count as a slow server, so the stall measurement starts over.
    if (waitWhilePaused()) {
        call.stall->restart(tickCount());
    }
    // Checked after the pause because an abort also ends that wait.
    if (abortRequested()) {
        return fail(HttpFailure::kTransient, "stopped");
    }
    // Capping by the remainder keeps the read inside this body or chunk; capping by the block size
    // keeps it inside block_ and lets the value fit the int32_t.
    int32_t want = static_cast<int32_t>(std::min<uint64_t>(remaining, blockSize()));
    int32_t got = connection.readSome(block_.data(), want, bodyWaitMs(call));
    // Here 0 means a timeout and a negative value a closed connection, unlike readLine, where 0 is
    // an empty line.
    if (got <= 0) {
        return failBrokenBody(call, got == 0);
    }
    // Written before it is counted, so bytesReceived_ does not include a block the sink refused.
    if (!call.sink.write(block_.data(), static_cast<size_t>(got))) {
        return fail(HttpFailure::kPermanent, "the body cannot be stored");
    }
    uint32_t n = static_cast<uint32_t>(got);
    bytesReceived_ += n;
    call.stall->onReceived(n, tickCount());
    countReadout(n);
    reportProgress();
    // Waiting for the speed limit is our own doing, so it is kept out of the stall measurement
    // like a pause.
    if (pace(n)) {
        call.stall->restart(tickCount());
    }
    return Outcome::kDone;
}

VHttp::Outcome VHttp::failBrokenBody(const Call& call, bool timedOut) {
    std::string cause = "connection closed during ";
    // A read can time out under the stall rule or the plain timeout; the stall rule is asked first
    // so that the text names the right one.
    if (timedOut && call.stall->stalled(tickCount())) {
        cause = "below " + std::to_string(stallRule.bytesPerSecond) + " bytes/s for " +
                std::to_string(stallRule.spanMs) + " ms reading ";
    } else if (timedOut) {
        cause = "timed out after " + std::to_string(call.options.timeoutMs) + " ms reading ";
    }
    // Built before the counter may be cleared below, so the message still tells how far the body
    // got.
    std::string text = cause + "the body from " + serverText(call) + " after " +
                       std::to_string(bytesReceived_) + " bytes";
    if (expectedLength_ != 0) {
        text += " of " + std::to_string(expectedLength_);
    } else {
        // Chunked: nothing tells where a part would resume, so the next
        // attempt starts over.
        bytesReceived_ = 0;
    }
    return fail(HttpFailure::kTransient, text);
}

// Needs call.stall, which startBody sets. The wait is computed afresh for each read, as it depends
// on the current time as well as the timeout.
int32_t VHttp::bodyWaitMs(const Call& call) const {
    return call.stall->waitMs(call.options.timeoutMs, tickCount());
}

// The smaller nonzero limit counts, 0 meaning none. With 40000 here and 80000 in the pacer, blocks
// are 5000 bytes. std::clamp requires block_ to hold at least kSmallestBlock bytes.
uint32_t VHttp::blockSize() const {
    uint32_t limit = speedLimit.load();
    if (pacer_ && pacer_->limit() != 0) {
        limit = limit == 0 ? pacer_->limit() : std::min(limit, pacer_->limit());
    }
    if (limit == 0) {
        return static_cast<uint32_t>(block_.size());
    }
    return std::clamp<uint32_t>(limit / kLimitedBlocksPerSecond, kSmallestBlock,
                                static_cast<uint32_t>(block_.size()));
}

bool VHttp::pace(uint32_t n) {
    // Reading and clearing the flag in one step means a change announced just afterwards is still
    // seen at the next block.
    if (limitChanged.exchange(false)) {
        throttle_.setLimit(speedLimit.load());
    }
    uint32_t ms = throttle_.onBlock(n, tickCount());
    if (pacer_) {
        // Both waits run over the same time, so the longer one satisfies both: 30 and 50 ms make
        // 50, not 80. The pacer is told of the block even when this object has no limit.
        ms = std::max(ms, pacer_->onReceived(n));
    }
    sleepUnlessAborted(ms);
    return ms > 0;
}

// True when at least one poll was slept, which tells receiveBlock to restart the stall
// measurement.
bool VHttp::waitWhilePaused() const {
    bool waited = false;
    while ((paused() || (pacer_ && pacer_->paused())) && !abortRequested()) {
        sleepMs(kPausePollMs);
        waited = true;
    }
    return waited;
}

void VHttp::sleepUnlessAborted(uint32_t ms) const {
    while (ms > 0 && !abortRequested()) {
        // A wait of 25 ms is slept as 10, 10 and 5, with the abort looked at before each slice.
        uint32_t slice = std::min(ms, kThrottleSliceMs);
        sleepMs(slice);
        ms -= slice;
    }
}
