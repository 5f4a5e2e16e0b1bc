#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// A whole file mapped read-only for as long as the object lives, so that large
// programs are checked without a copy in memory. An empty file maps to
// nothing and still counts as open.
class MappedFile {
  public:
    MappedFile() = default;
    ~MappedFile() { close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool open(const std::string& path);
    void close();
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace platform
