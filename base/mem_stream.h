#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/ref_counted.h"
#include "base/stream.h"

// A fixed-size byte buffer in one heap block: the object, then size() bytes,
// then one NUL byte outside the size, so the contents read as C text.
// Every downloaded body and every file read whole travels in one.
class MemStream final : public CReferenced, public Stream {
  public:
    // Empty when the block cannot be allocated. The contents are not cleared.
    static RefPtr<MemStream> create(uint32_t size);

    static void operator delete(void* block) { std::free(block); }

    char* data() { return reinterpret_cast<char*>(this + 1); }
    const char* data() const { return reinterpret_cast<const char*>(this + 1); }

    bool isOpen() const override { return true; }
    int32_t state() const override { return state_; }
    uint32_t writePosition() const override { return writePosition_; }
    uint32_t readPosition() const override { return readPosition_; }
    bool setWritePosition(uint32_t position) override;
    bool setReadPosition(uint32_t position) override;
    uint32_t size() const override { return size_; }
    bool write(uint32_t length, const void* bytes) override;
    bool read(uint32_t length, void* out) override;

  private:
    friend class MemStreamBuilder;
    explicit MemStream(uint32_t size);

    int32_t state_;
    uint32_t writePosition_ = 0;
    uint32_t readPosition_ = 0;
    uint32_t size_;
};

// A new stream of the same size with a copy of the contents; both positions 0.
RefPtr<MemStream> clone(const MemStream& source);

// Makes a MemStream whose size is known only once it is filled, such as
// decoded data of unknown length. The block grows by reallocation, which
// large blocks do without copying, and the finished stream takes it over, so
// the contents are never copied into a second block.
class MemStreamBuilder {
  public:
    MemStreamBuilder() = default;
    MemStreamBuilder(const MemStreamBuilder&) = delete;
    MemStreamBuilder& operator=(const MemStreamBuilder&) = delete;
    ~MemStreamBuilder() { std::free(block_); }

    // Room for capacity bytes, keeping those already written; false, changing
    // nothing, when memory runs out.
    bool reserve(size_t capacity);
    size_t capacity() const { return capacity_; }
    char* data() { return static_cast<char*>(block_) + sizeof(MemStream); }

    // The first size bytes (at most capacity()) as a stream with both
    // positions 0; empty when there is no block. A block more than twice the
    // size is trimmed to fit. The builder is empty after.
    RefPtr<MemStream> finish(uint32_t size);

  private:
    void* block_ = nullptr;
    size_t capacity_ = 0;
};
