/*
 * Gathers a body in one buffer: restartAt sets where the next bytes go, write appends there, and
 * finish hands the buffer over as a stream. The first held byte has resource position base_, so
 * the next one written belongs at base_ + size_.
 */
#include "net/memory_body_sink.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kFirstGrowth = 64 * 1024;

}  // namespace

bool MemoryBodySink::restartAt(uint64_t offset, std::optional<uint64_t> length) {
    // With base_ 100 and size_ 50, offset 120 keeps the first 20 bytes and offset 150 keeps them
    // all, but 99 or 151 would leave a gap, so the body starts afresh there.
    if (!started_ || offset < base_ || offset > base_ + size_) {
        started_ = true;
        base_ = offset;
        size_ = 0;
    } else {
        size_ = static_cast<size_t>(offset - base_);
    }
    return !length || reserve(size_ + *length);
}

bool MemoryBodySink::write(const char* data, size_t size) {
    if (size_ + size > builder_.capacity()) {
        uint64_t needed = uint64_t{size_} + size;
        uint64_t doubled = std::max<uint64_t>(builder_.capacity() * 2, kFirstGrowth);
        // Capping the doubled size lets a body close to the limit still grow to what it needs
        // instead of being refused.
        if (!reserve(std::max(needed, std::min(doubled, kMaxBytes)))) {
            return false;
        }
    }
    std::memcpy(builder_.data() + size_, data, size);
    size_ += size;
    return true;
}

bool MemoryBodySink::reserve(uint64_t capacity) {
    if (capacity > kMaxBytes) {
        return false;
    }
    return capacity <= builder_.capacity() || builder_.reserve(static_cast<size_t>(capacity));
}

RefPtr<MemStream> MemoryBodySink::finish() {
    if (!started_) {
        return {};
    }
    started_ = false;
    if (builder_.capacity() == 0) {
        return MemStream::create(0);
    }
    return builder_.finish(static_cast<uint32_t>(size_));
}
