#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/mem_stream.h"

// Decoded sizes beyond this are refused by default, whether the header states
// them or the data only reveals them while decoding: the header is untrusted
// input, and a whole item has to fit in memory packed and unpacked at once.
constexpr uint32_t kMaxLzmaDecodedSize = 1u << 30;

// Decodes data in the LZMA alone layout: 5 property bytes, the decoded size as
// a 64-bit little-endian number (all bits set: unknown, the data then ends with
// an end marker), then the compressed data. The result holds exactly the
// decoded bytes with both positions 0, as a file read whole; it is empty when
// the input is short, truncated or corrupt, states or decodes to more than
// maxDecodedSize bytes, or does not decode to exactly the stated size. The
// format has no check sum: damage the decoder cannot see gives wrong bytes of
// the right size, which the callers' MD5 check catches. The input's positions
// are left alone.
RefPtr<MemStream> decompressLzma(const MemStream& input,
                                 uint32_t maxDecodedSize = kMaxLzmaDecodedSize);

// Decodes the same layout as its bytes arrive, handing the decoded bytes on
// in blocks, so neither side of a large item is ever held whole. Decoding
// fails as soon as it would pass maxDecodedSize, at the first byte too many.
class LzmaStreamDecoder {
  public:
    // Takes decoded bytes; false stops the decoding as failed.
    using Output = std::function<bool(const char* data, size_t size)>;

    explicit LzmaStreamDecoder(uint64_t maxDecodedSize);
    ~LzmaStreamDecoder();
    LzmaStreamDecoder(const LzmaStreamDecoder&) = delete;
    LzmaStreamDecoder& operator=(const LzmaStreamDecoder&) = delete;

    // Forgets every byte fed so far.
    void restart();
    // False once the data is corrupt, decodes past the limit or the output
    // refused a block. Bytes after the end of the data are ignored.
    bool feed(const char* data, size_t size, const Output& output);
    // True when the data fed so far ended as the layout says it must.
    bool finish(const Output& output);
    uint64_t decodedSize() const;

  private:
    bool pump(bool finishing, const Output& output);
    bool reachedStatedSize() const;

    struct State;
    std::unique_ptr<State> state_;
    uint64_t maxDecodedSize_;
    std::vector<uint8_t> block_;
    std::vector<uint8_t> header_;  // the layout's first bytes, as far as fed
    bool ended_ = false;
    bool failed_ = false;
};
