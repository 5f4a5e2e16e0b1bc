#include "base/lzma.h"

#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kHeaderSize = 13;
constexpr uint32_t kSizeFieldOffset = 5;
constexpr uint64_t kUnknownSize = ~uint64_t{0};
// The header may ask for any dictionary up to 4 GiB; common encoders use at
// most 64 MiB, and more than this is taken for a damaged header.
constexpr uint64_t kDecoderMemoryLimit = uint64_t{1} << 30;
// Where decoding of unknown size starts, relative to the packed size.
constexpr size_t kFirstGuessRatio = 4;
constexpr size_t kMinimumGuess = 64 * 1024;

class AloneDecoder {
  public:
    AloneDecoder() = default;
    AloneDecoder(const AloneDecoder&) = delete;
    AloneDecoder& operator=(const AloneDecoder&) = delete;
    ~AloneDecoder() { lzma_end(&stream_); }

    bool start(const MemStream& input) {
        if (lzma_alone_decoder(&stream_, kDecoderMemoryLimit) != LZMA_OK) {
            return false;
        }
        stream_.next_in = reinterpret_cast<const uint8_t*>(input.data());
        stream_.avail_in = input.size();
        return true;
    }

    // Decodes into out until the data ends (LZMA_STREAM_END), fails, or stalls
    // (LZMA_BUF_ERROR) for want of input or, when outputFull(), of room.
    lzma_ret decodeInto(uint8_t* out, size_t capacity) {
        stream_.next_out = out;
        stream_.avail_out = capacity;
        lzma_ret result;
        do {
            result = lzma_code(&stream_, LZMA_FINISH);
        } while (result == LZMA_OK);
        return result;
    }

    bool outputFull() const { return stream_.avail_out == 0; }
    uint64_t decodedSoFar() const { return stream_.total_out; }

  private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
};

uint64_t statedSize(const MemStream& input) {
    uint64_t size = 0;
    for (int i = 7; i >= 0; --i) {
        size = (size << 8) | static_cast<uint8_t>(input.data()[kSizeFieldOffset + i]);
    }
    return size;
}

RefPtr<MemStream> decodeKnownSize(const MemStream& input, uint32_t size) {
    AloneDecoder decoder;
    RefPtr<MemStream> output = MemStream::create(size);
    if (!output || !decoder.start(input)) {
        return {};
    }
    // The decoder only reports the end with room left to write, so it gets
    // the terminating NUL byte as well; it stops at the stated size and never
    // writes there.
    lzma_ret result =
        decoder.decodeInto(reinterpret_cast<uint8_t*>(output->data()), size_t{size} + 1);
    if (result != LZMA_STREAM_END || decoder.decodedSoFar() != size) {
        return {};
    }
    return output;
}

class GrowingBuffer {
  public:
    GrowingBuffer() = default;
    GrowingBuffer(const GrowingBuffer&) = delete;
    GrowingBuffer& operator=(const GrowingBuffer&) = delete;
    ~GrowingBuffer() { std::free(bytes_); }

    bool growTo(size_t capacity) {
        void* grown = std::realloc(bytes_, capacity);
        if (!grown) {
            return false;
        }
        bytes_ = static_cast<uint8_t*>(grown);
        capacity_ = capacity;
        return true;
    }

    uint8_t* bytes() const { return bytes_; }
    size_t capacity() const { return capacity_; }

  private:
    uint8_t* bytes_ = nullptr;
    size_t capacity_ = 0;
};

// The decoder only reports the end with room left to write, so the buffer
// may reach one byte past the limit; filling that byte means too much data.
RefPtr<MemStream> decodeUnknownSize(const MemStream& input, uint32_t maxDecodedSize) {
    const size_t capacityLimit = size_t{maxDecodedSize} + 1;
    AloneDecoder decoder;
    GrowingBuffer buffer;
    size_t guess = std::max(size_t{input.size()} * kFirstGuessRatio, kMinimumGuess);
    if (!decoder.start(input) || !buffer.growTo(std::min(guess, capacityLimit))) {
        return {};
    }
    for (;;) {
        size_t decoded = decoder.decodedSoFar();
        lzma_ret result = decoder.decodeInto(buffer.bytes() + decoded, buffer.capacity() - decoded);
        if (result == LZMA_STREAM_END) {
            break;
        }
        if (result != LZMA_BUF_ERROR || !decoder.outputFull() ||
            buffer.capacity() == capacityLimit ||
            !buffer.growTo(std::min(buffer.capacity() * 2, capacityLimit))) {
            return {};
        }
    }
    if (decoder.decodedSoFar() > maxDecodedSize) {
        return {};
    }
    uint32_t size = static_cast<uint32_t>(decoder.decodedSoFar());
    RefPtr<MemStream> output = MemStream::create(size);
    if (output && size > 0) {
        std::memcpy(output->data(), buffer.bytes(), size);
    }
    return output;
}

}  // namespace

RefPtr<MemStream> decompressLzma(const MemStream& input, uint32_t maxDecodedSize) {
    if (input.size() < kHeaderSize) {
        return {};
    }
    uint64_t size = statedSize(input);
    if (size == kUnknownSize) {
        return decodeUnknownSize(input, maxDecodedSize);
    }
    if (size > maxDecodedSize) {
        return {};
    }
    return decodeKnownSize(input, static_cast<uint32_t>(size));
}
