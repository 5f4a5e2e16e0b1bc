#pragma once

#include <cstdint>
#include <string>

#include "base/mem_stream.h"
#include "base/ref_counted.h"

struct GzipDecoded {
    RefPtr<MemStream> body;  // read position 0; empty on failure
    std::string problem;     // why it failed, e.g. "gzip stream cut short"
};

// A body sent with Content-Encoding gzip, decoded whole: one gzip member or
// several one after another. A few kilobytes can decode to gigabytes, so
// more than limit decoded bytes is a failure.
GzipDecoded decodeGzip(const char* data, size_t size, uint64_t limit);
