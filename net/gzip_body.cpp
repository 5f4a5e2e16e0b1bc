/*
 * Inflates a gzip body that is already whole in memory. Each round of the loop fills one reused
 * block, counts it against the limit and hands it to a memory sink, whose finished stream becomes
 * the result. A failure returns early with a null body and a problem text, dropping what was
 * decoded so far.
 */
#include "net/gzip_body.h"

#include <zlib.h>

#include <climits>
#include <vector>

#include "net/memory_body_sink.h"

namespace {

constexpr size_t kOutputBlock = 64 * 1024;
// zlib's window bits for a gzip header and trailer around the deflate data.
constexpr int kGzipWindowBits = 16 + MAX_WBITS;

// Ties inflateEnd to scope, so the early returns in decodeGzip release zlib's memory too. Not
// copyable, because zlib's internal state points back to its z_stream.
class Inflater {
  public:
    Inflater() { ok_ = inflateInit2(&stream_, kGzipWindowBits) == Z_OK; }
    ~Inflater() {
        if (ok_) {
            inflateEnd(&stream_);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool ok() const { return ok_; }
    z_stream& stream() { return stream_; }

  private:
    z_stream stream_{};
    bool ok_ = false;
};

GzipDecoded failed(std::string problem) {
    return {RefPtr<MemStream>(), std::move(problem)};
}

}  // namespace

GzipDecoded decodeGzip(const char* data, size_t size, uint64_t limit) {
    // avail_in is a 32-bit uInt on common platforms; a larger size would be cut by the cast below.
    if (size > UINT_MAX) {
        return failed("gzip body too large to decode");
    }
    Inflater inflater;
    if (!inflater.ok()) {
        return failed("cannot set up gzip decoding");
    }
    z_stream& stream = inflater.stream();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = static_cast<uInt>(size);
    MemoryBodySink sink;
    sink.restartAt(0, std::nullopt);
    std::vector<char> block(kOutputBlock);
    uint64_t decoded = 0;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(block.data());
        stream.avail_out = static_cast<uInt>(block.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = block.size() - stream.avail_out;
        decoded += produced;
        // Tested before the write, so the sink holds at most limit bytes; exactly limit is
        // accepted.
        if (decoded > limit) {
            return failed("gzip body decodes to more than the " + std::to_string(limit) +
                          "-byte limit");
        }
        if (!sink.write(block.data(), produced)) {
            return failed("the decoded body cannot be stored");
        }
        if (result == Z_STREAM_END && stream.avail_in == 0) {
            return {sink.finish(), {}};
        }
        // Input is left after a member's end, so another must follow. The reset keeps next_in and
        // avail_in, and the next round expects a gzip header there.
        if (result == Z_STREAM_END) {
            inflateReset(&stream);
        } else if (result == Z_BUF_ERROR && stream.avail_in == 0) {
            // Every round offers a fresh output block, so a lack of progress here means missing
            // input. An empty body ends here as well.
            return failed("gzip stream cut short");
        } else if (result != Z_OK) {
            return failed(std::string("corrupt gzip stream") +
                          (stream.msg ? std::string(": ") + stream.msg : std::string()));
        }
    }
}
