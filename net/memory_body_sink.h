#pragma once

#include <cstdint>
#include <optional>

#include "base/mem_stream.h"
#include "base/ref_counted.h"
#include "net/body_sink.h"

// Collects a body in one MemStream: allocated whole when the length is
// announced, grown as chunks come otherwise.
class MemoryBodySink final : public IBodySink {
  public:
    // The most one MemStream holds.
    static constexpr uint64_t kMaxBytes = UINT32_MAX - 1;

    bool restartAt(uint64_t offset, std::optional<uint64_t> length) override;
    bool write(const char* data, size_t size) override;

    // The body, read position 0; empty when none began. The sink is empty
    // after.
    RefPtr<MemStream> finish();

  private:
    bool reserve(uint64_t capacity);

    MemStreamBuilder builder_;
    bool started_ = false;
    uint64_t base_ = 0;  // resource position of the first held byte
    size_t size_ = 0;
};
