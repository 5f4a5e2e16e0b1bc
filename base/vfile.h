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

// Writes a file so that it reaches its name in one step: the bytes go to a
// new temporary file beside the target and commit() moves it over the target.
// Whoever reads the name, even after a crash at any moment, finds the old
// file or the new one, never a part; and a link standing at the name is
// replaced, never followed. Dropped without commit(), the temporary goes.
class ReplacingFile {
  public:
    // Temporaries start with this; nobody else names a file like that.
    static constexpr char kTemporaryPrefix[] = ".vela-tmp-";

    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    // Creates the temporary; false (with errno set) when it cannot be made.
    bool open(const std::string& target);
    // The open temporary, for fwrite and fseek.
    FILE* handle() const { return handle_; }
    bool write(const void* data, size_t length);
    // Flushes the bytes to the disk and puts the file in place; false (with
    // errno set) when any step fails, and then the target is unchanged.
    bool commit();

  private:
    void discard();

    FILE* handle_ = nullptr;
    std::string target_;
    std::string temporary_;
};

// Moves the file at from to the name to, replacing what stands there (a link
// is replaced, not followed). Where the two lie on different file systems (a
// folder linked elsewhere) the bytes are copied by a ReplacingFile and from is
// removed. False, with errno set, when it cannot be done; to is then unchanged.
bool moveFileReplacing(const std::string& from, const std::string& to);
