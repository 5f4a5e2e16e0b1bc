#include "base/lzma.h"

#include <lzma.h>

#include <algorithm>

namespace {

constexpr uint32_t kHeaderSize = 13;
constexpr uint32_t kSizeFieldOffset = 5;
constexpr uint64_t kUnknownSize = ~uint64_t{0};
// The header may ask for any dictionary up to 4 GiB; common encoders use at
// most 64 MiB, and more than this is taken for a damaged header.
constexpr uint64_t kDecoderMemoryLimit = uint64_t{1} << 30;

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

// Decoding of unknown size starts with room for this many times the packed
// size, and doubles the room whenever the decoder runs out.
constexpr size_t kFirstGuessRatio = 4;
constexpr size_t kSmallestGuess = 64 * 1024;

// The decoder only reports the end with room left to write, so the room may
// reach one byte past the limit; filling that byte means too much data.
RefPtr<MemStream> decodeUnknownSize(const MemStream& input, uint32_t maxDecodedSize) {
    const size_t roomLimit = size_t{maxDecodedSize} + 1;
    const size_t guess = std::max(size_t{input.size()} * kFirstGuessRatio, kSmallestGuess);
    AloneDecoder decoder;
    MemStreamBuilder output;
    if (!decoder.start(input) || !output.reserve(std::min(guess, roomLimit))) {
        return {};
    }
    for (;;) {
        size_t decoded = decoder.decodedSoFar();
        uint8_t* room = reinterpret_cast<uint8_t*>(output.data()) + decoded;
        lzma_ret result = decoder.decodeInto(room, output.capacity() - decoded);
        if (result == LZMA_STREAM_END) {
            break;
        }
        if (result != LZMA_BUF_ERROR || !decoder.outputFull() || output.capacity() == roomLimit ||
            !output.reserve(std::min(output.capacity() * 2, roomLimit))) {
            return {};
        }
    }
    if (decoder.decodedSoFar() > maxDecodedSize) {
        return {};
    }
    return output.finish(static_cast<uint32_t>(decoder.decodedSoFar()));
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

namespace {

constexpr size_t kStreamBlockBytes = 256 * 1024;

}  // namespace

struct LzmaStreamDecoder::State {
    lzma_stream stream = LZMA_STREAM_INIT;
    ~State() { lzma_end(&stream); }
};

LzmaStreamDecoder::LzmaStreamDecoder(uint64_t maxDecodedSize)
    : maxDecodedSize_(maxDecodedSize), block_(kStreamBlockBytes) {
    restart();
}

LzmaStreamDecoder::~LzmaStreamDecoder() = default;

void LzmaStreamDecoder::restart() {
    state_ = std::make_unique<State>();
    header_.clear();
    ended_ = false;
    failed_ = lzma_alone_decoder(&state_->stream, kDecoderMemoryLimit) != LZMA_OK;
}

bool LzmaStreamDecoder::feed(const char* data, size_t size, const Output& output) {
    if (failed_ || ended_) {
        return !failed_;
    }
    for (size_t i = 0; i < size && header_.size() < kHeaderSize; ++i) {
        header_.push_back(static_cast<uint8_t>(data[i]));
    }
    state_->stream.next_in = reinterpret_cast<const uint8_t*>(data);
    state_->stream.avail_in = size;
    return pump(false, output);
}

bool LzmaStreamDecoder::finish(const Output& output) {
    if (failed_ || ended_) {
        return ended_ && !failed_;
    }
    state_->stream.next_in = nullptr;
    state_->stream.avail_in = 0;
    return pump(true, output) && ended_;
}

uint64_t LzmaStreamDecoder::decodedSize() const {
    return state_->stream.total_out;
}

bool LzmaStreamDecoder::reachedStatedSize() const {
    if (header_.size() < kHeaderSize) {
        return false;
    }
    uint64_t size = 0;
    for (int i = 7; i >= 0; --i) {
        size = (size << 8) | header_[kSizeFieldOffset + i];
    }
    return size != kUnknownSize && state_->stream.total_out == size;
}

// The room offered never reaches past one byte beyond the limit, so a body
// that decodes to more is stopped there, whatever its header claims.
bool LzmaStreamDecoder::pump(bool finishing, const Output& output) {
    lzma_stream& stream = state_->stream;
    for (;;) {
        const uint64_t room = maxDecodedSize_ + 1 - stream.total_out;
        const size_t offered = static_cast<size_t>(std::min<uint64_t>(block_.size(), room));
        stream.next_out = block_.data();
        stream.avail_out = offered;
        const lzma_ret result = lzma_code(&stream, finishing ? LZMA_FINISH : LZMA_RUN);
        const size_t produced = offered - stream.avail_out;
        if (stream.total_out > maxDecodedSize_ ||
            (produced != 0 && !output(reinterpret_cast<const char*>(block_.data()), produced))) {
            failed_ = true;
            return false;
        }
        // Whatever follows the stated size is left unread, as a whole
        // decoding leaves it.
        if (result == LZMA_STREAM_END || (result == LZMA_OK && reachedStatedSize())) {
            ended_ = true;
            return true;
        }
        if (result != LZMA_OK) {
            failed_ = !(result == LZMA_BUF_ERROR && !finishing);
            return !failed_;
        }
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            return true;
        }
    }
}
