#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "net/body_sink.h"

// Takes a body and keeps only its length, as curl's -o /dev/null does.
class CountingSink final : public IBodySink {
  public:
    bool restartAt(uint64_t offset, std::optional<uint64_t>) override {
        bytes = offset;
        return true;
    }
    bool write(const char*, size_t size) override {
        bytes += size;
        return true;
    }
    uint64_t bytes = 0;
};
