/*
 * Implements a fixed-size stream whose object and bytes share one malloc block, and the builder
 * that grows such a block before its size is known. The builder leaves room for the object in
 * front of the bytes, so finish() only has to construct the stream there. Both positions stay at
 * or below size_, which the bounds checks rely on.
 */
#include "base/mem_stream.h"

#include <cstdint>
#include <cstring>
#include <new>

RefPtr<MemStream> MemStream::create(uint32_t size) {
    void* block = std::malloc(sizeof(MemStream) + size_t{size} + 1);
    if (!block) {
        return {};
    }
    return RefPtr<MemStream>(new (block) MemStream(size));
}

MemStream::MemStream(uint32_t size) : state_(size == 0 ? kAtEnd : kDataAvailable), size_(size) {
    // Only the byte past the contents is written; the rest is left alone, so finish() can
    // construct over bytes already filled in.
    data()[size] = '\0';
}

bool MemStream::setWritePosition(uint32_t position) {
    if (position >= size_) {
        return false;
    }
    writePosition_ = position;
    return true;
}

bool MemStream::setReadPosition(uint32_t position) {
    if (position >= size_) {
        return false;
    }
    readPosition_ = position;
    state_ = kDataAvailable;
    return true;
}

bool MemStream::write(uint32_t length, const void* bytes) {
    // Subtracting cannot wrap, while position plus length could. With size 4 and position 3, a
    // length of 2 exceeds the 1 byte left and is refused.
    if (length > size_ - writePosition_) {
        return false;
    }
    if (length > 0) {
        std::memcpy(data() + writePosition_, bytes, length);
    }
    writePosition_ += length;
    return true;
}

bool MemStream::read(uint32_t length, void* out) {
    if (length > size_ - readPosition_) {
        return false;
    }
    if (length > 0) {
        std::memcpy(out, data() + readPosition_, length);
    }
    readPosition_ += length;
    if (readPosition_ == size_) {
        state_ = kAtEnd;
    }
    return true;
}

RefPtr<MemStream> clone(const MemStream& source) {
    RefPtr<MemStream> copy = MemStream::create(source.size());
    if (copy && source.size() > 0) {
        std::memcpy(copy->data(), source.data(), source.size());
    }
    return copy;
}

bool MemStreamBuilder::reserve(size_t capacity) {
    if (capacity > SIZE_MAX - sizeof(MemStream) - 1) {
        return false;
    }
    // The first call passes null, which makes realloc act as malloc. Later calls may move the
    // block, so earlier data() pointers no longer hold.
    void* grown = std::realloc(block_, sizeof(MemStream) + capacity + 1);
    if (!grown) {
        return false;
    }
    block_ = grown;
    capacity_ = capacity;
    return true;
}

RefPtr<MemStream> MemStreamBuilder::finish(uint32_t size) {
    if (!block_ || size > capacity_) {
        return {};
    }
    // A block at most twice the size is kept whole: it was all in use a moment
    // ago, and a trimmed block is one the allocator cannot hand out again at
    // its old size, which makes the next such stream start from fresh pages.
    void* block = block_;
    // With capacity 100, a size of 50 is kept whole and 49 is trimmed.
    if (capacity_ / 2 > size) {
        void* trimmed = std::realloc(block_, sizeof(MemStream) + size_t{size} + 1);
        // A failed realloc leaves the old block valid, so the untrimmed one serves.
        block = trimmed ? trimmed : block_;
    }
    block_ = nullptr;
    capacity_ = 0;
    return RefPtr<MemStream>(new (block) MemStream(size));
}
