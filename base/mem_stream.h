#pragma once

#include <cstdint>

#include "base/ref_counted.h"
#include "base/stream.h"

// A fixed-size byte buffer in one heap block: the object, then size() bytes,
// then one NUL byte outside the size, so the contents read as C text.
// Every downloaded body and every file read whole travels in one.
class MemStream final : public CReferenced, public Stream {
  public:
    // Empty when the block cannot be allocated. The contents are not cleared.
    static RefPtr<MemStream> create(uint32_t size);

    static void operator delete(void* block) { ::operator delete(block); }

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
    explicit MemStream(uint32_t size);

    int32_t state_;
    uint32_t writePosition_ = 0;
    uint32_t readPosition_ = 0;
    uint32_t size_;
};

// A new stream of the same size with a copy of the contents; both positions 0.
RefPtr<MemStream> clone(const MemStream& source);
