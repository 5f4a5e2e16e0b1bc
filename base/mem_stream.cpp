#include "base/mem_stream.h"

#include <cstring>
#include <new>

RefPtr<MemStream> MemStream::create(uint32_t size) {
    void* block = ::operator new (sizeof(MemStream) + size_t{size} + 1, std::nothrow);
    if (!block) {
        return {};
    }
    return RefPtr<MemStream>(new (block) MemStream(size));
}

MemStream::MemStream(uint32_t size) : state_(size == 0 ? kAtEnd : kDataAvailable), size_(size) {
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
