#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Where VHttp puts a body as it arrives, so a caller can stream it to a
// decoder, a digest or a file instead of holding it in memory.
class IBodySink {
  public:
    // Called before the first byte of every response body that is read. The
    // bytes that follow belong at position offset of the resource (0 for a
    // whole body); everything the sink holds from offset on is void, so a
    // retry that starts over says 0 and one that resumes says where. length
    // is what this response announces, or nothing for a chunked body.
    // False refuses the body and ends the call.
    virtual bool restartAt(uint64_t offset, std::optional<uint64_t> length) = 0;
    // False (the bytes could not be kept) ends the call.
    virtual bool write(const char* data, size_t size) = 0;

  protected:
    ~IBodySink() = default;
};
