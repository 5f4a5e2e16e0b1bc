#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Content-defined chunking: a stream is cut where a rolling gear hash of its
// last bytes meets a mask, so a cut depends on the bytes around it and not
// on its offset. An insertion or deletion moves only the cuts near it; the
// chunks after them come out as before, wherever they now lie.
//
// Between min and average bytes the mask has more bits than between average
// and max, which gathers the chunk sizes around the average. The gear table,
// the masks and the limits decide every cut: publisher and client must use
// the same ones, so they are part of the channel format.
struct ChunkLimits {
    uint32_t min;
    uint32_t average;  // a power of two
    uint32_t max;
};

// Measured on a 64 MiB game pack of asset blocks and text tables with 16
// scattered edits, an insertion and a deletion, counting the compressed new
// chunks and the index: 16 KiB chunks sent 3.2 MB where 64 KiB ones sent
// 5.2 MB; 8 KiB ones sent 2.9 MB but at 1.7 times the requests.
inline constexpr ChunkLimits kChunkLimits{4 * 1024, 16 * 1024, 64 * 1024};

// Where the first chunk of data ends. data holds the next bytes of the
// stream: at least limits.max of them, or all that remain.
size_t findChunkEnd(const uint8_t* data, size_t size, const ChunkLimits& limits);

// Cuts a stream read through `source` into chunks, holding at most two
// maximal chunks of it at a time.
class ChunkReader {
  public:
    // Fills up to `most` bytes; 0 at the end of the stream.
    using Source = std::function<size_t(uint8_t* into, size_t most)>;

    explicit ChunkReader(Source source, const ChunkLimits& limits = kChunkLimits);

    // The next chunk, valid until the next call; false at the end.
    bool next(const uint8_t*& data, size_t& size);
    // Bytes of the stream handed out as chunks so far.
    uint64_t offset() const { return offset_; }

  private:
    void refill();

    Source source_;
    ChunkLimits limits_;
    std::vector<uint8_t> buffer_;
    size_t start_ = 0;  // of the bytes not yet handed out
    size_t end_ = 0;
    bool ended_ = false;
    uint64_t offset_ = 0;
};
