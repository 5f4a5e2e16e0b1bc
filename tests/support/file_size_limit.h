#pragma once

#include <cstdint>

// Makes the disk look full to this process for the object's lifetime: a
// write that would make any file larger than the limit fails (EFBIG) instead
// of killing the process. One at a time; it applies to every thread.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    uint64_t previousSoft_;
    void (*previousHandler_)(int);
};
