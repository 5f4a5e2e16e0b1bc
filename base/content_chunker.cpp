/*
 * Cuts a stream into chunks at places chosen by its bytes. Each call to next tops up the buffer
 * when it holds less than a maximal chunk, asks findChunkEnd where the first chunk ends, and steps
 * past it. The hash starts afresh for each chunk, so a cut depends on nothing before the chunk's
 * start. The bytes not yet handed out lie from start_ to end_, and a chunk's pointer leads
 * straight into this buffer.
 */
#include "base/content_chunker.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// splitmix64 from a fixed seed: any well-mixed table works, but this one is
// part of the format and must never change.
constexpr std::array<uint64_t, 256> makeGearTable() {
    std::array<uint64_t, 256> table{};
    uint64_t state = 0x7665'6c61'6364'6331ull;
    for (uint64_t& entry : table) {
        state += 0x9e37'79b9'7f4a'7c15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58'476d'1ce4'e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d0'49bb'1331'11ebull;
        entry = z ^ (z >> 31);
    }
    return table;
}

constexpr std::array<uint64_t, 256> kGear = makeGearTable();

// The hash shifts left, so its top bits have seen the most bytes.
constexpr uint64_t topBits(unsigned count) {
    // Shifting a 64-bit value by 64 is undefined, so a count of 0 is answered apart. topBits(16)
    // is 0xffff000000000000.
    return count == 0 ? 0 : ~uint64_t{0} << (64 - count);
}

unsigned log2Of(uint32_t value) {
    unsigned bits = 0;
    while (value > 1) {
        value >>= 1;
        ++bits;
    }
    return bits;
}

}  // namespace

size_t findChunkEnd(const uint8_t* data, size_t size, const ChunkLimits& limits) {
    if (size <= limits.min) {
        return size;
    }
    const size_t end = std::min<size_t>(size, limits.max);
    const size_t normal = std::min<size_t>(end, limits.average);
    const unsigned bits = log2Of(limits.average);
    // An average of 16384 gives 14 bits: a strict cut needs 16 zero bits, about 1 chance in 65536
    // per byte, and a loose one 12, about 1 in 4096.
    const uint64_t strictMask = topBits(bits + 2);
    const uint64_t looseMask = topBits(bits > 2 ? bits - 2 : 0);
    uint64_t hash = 0;
    // No cut may fall within the first min bytes, so they are not hashed.
    size_t i = limits.min;
    for (; i < normal; ++i) {
        hash = (hash << 1) + kGear[data[i]];
        if ((hash & strictMask) == 0) {
            return i + 1;
        }
    }
    for (; i < end; ++i) {
        hash = (hash << 1) + kGear[data[i]];
        if ((hash & looseMask) == 0) {
            return i + 1;
        }
    }
    return end;
}

ChunkReader::ChunkReader(Source source, const ChunkLimits& limits)
    : source_(std::move(source)), limits_(limits), buffer_(size_t{limits.max} * 2) {}

void ChunkReader::refill() {
    // findChunkEnd needs max bytes or the whole rest. With fewer, it would take the end of the
    // buffer for the end of the stream, and cuts would depend on the read sizes.
    if (ended_ || end_ - start_ >= limits_.max) {
        return;
    }
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    // A source may give less than it was asked for, so it is called until the buffer is full or it
    // returns 0; after a 0 it is not called again.
    while (!ended_ && end_ < buffer_.size()) {
        const size_t got = source_(buffer_.data() + end_, buffer_.size() - end_);
        ended_ = got == 0;
        end_ += got;
    }
}

bool ChunkReader::next(const uint8_t*& data, size_t& size) {
    refill();
    if (start_ == end_) {
        return false;
    }
    data = buffer_.data() + start_;
    size = findChunkEnd(data, end_ - start_, limits_);
    start_ += size;
    offset_ += size;
    return true;
}
