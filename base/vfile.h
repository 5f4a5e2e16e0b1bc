#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/mem_stream.h"

// A stdio file with the system's numbered open modes. Callers write through
// `handle` with fwrite; there is no write operation.
class VFile {
  public:
    enum Mode : uint32_t {
        kNameOnly = 1,        // only stores the path
        kRead = 2,            // "rb"
        kCreate = 4,          // "wb+": create or truncate
        kAppend = 8,          // "ab+"
        kCreateMissing = 16,  // with kRead or kReadWrite: create an empty file first
        kReadWrite = 32,      // "r+b"
    };

    VFile() = default;
    VFile(const VFile&) = delete;
    VFile& operator=(const VFile&) = delete;
    virtual ~VFile();

    // Closes an open stream first. Logs "File open mode error" for a mode
    // with none of the known bits.
    bool open(const std::string& path, uint32_t mode);
    void close();
    bool isOpen() const { return handle != nullptr; }
    const std::string& path() const { return path_; }

    // Reads until count bytes are in, end of file or an error.
    size_t readBlock(void* buffer, size_t count);
    // The whole file in a new stream, positions 0; empty for an empty or
    // unreadable file.
    RefPtr<MemStream> readAll();

    FILE* handle = nullptr;

  private:
    bool openWith(const char* stdioMode, bool createWhenMissing);

    std::string path_;
};
