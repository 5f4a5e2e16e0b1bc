#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Abstract byte stream with separate read and write positions.
class Stream {
  public:
    enum State : int32_t {
        kAtEnd = 2,  // the read position reached the end, or the stream is empty
        kDataAvailable = 4,
    };

    virtual ~Stream() = default;

    virtual bool isOpen() const = 0;
    virtual int32_t state() const = 0;
    virtual uint32_t writePosition() const = 0;
    virtual uint32_t readPosition() const = 0;
    virtual bool setWritePosition(uint32_t position) = 0;
    virtual bool setReadPosition(uint32_t position) = 0;
    virtual uint32_t size() const = 0;
    // Both fail, moving nothing, when the request does not fit before size().
    virtual bool write(uint32_t length, const void* bytes) = 0;
    virtual bool read(uint32_t length, void* out) = 0;
    virtual void* nativeHandle() { return nullptr; }

    bool atEnd() const { return state() == kAtEnd; }

    // A length byte, then that many bytes; empty when the stream cannot
    // supply the whole string.
    std::string readShortString();
    // Writes at most maxLength (and at most 255) bytes of text behind a
    // length byte; skipped silently when it does not fit.
    void writeShortString(std::string_view text, uint32_t maxLength);

    // One text line without its CR/LF. Lines longer than kMaxLineLength are
    // cut there and the rest comes with the next call. An exhausted stream
    // gives an empty line: callers tell the end apart with atEnd().
    std::string readLine();
    static constexpr size_t kMaxLineLength = 4095;
};
