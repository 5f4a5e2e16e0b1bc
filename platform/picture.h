#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// A decoded picture with per-pixel alpha.
class Picture {
  public:
    virtual ~Picture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

// Empty when the bytes are not a PNG picture.
std::unique_ptr<Picture> decodePng(const uint8_t* bytes, size_t size);

// The memory picture behind a per-pixel-alpha window: 32-bit pixels with
// alpha, fully transparent when made. Everything drawn lands here first and
// is shown as a whole.
class MemoryPicture {
  public:
    virtual ~MemoryPicture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;

    // Source over what is there, the picture stretched to width x height.
    virtual void draw(const Picture& picture, int x, int y, int width, int height) = 0;
    // Premultiplied 0xAARRGGBB; 0 outside the picture.
    virtual uint32_t pixel(int x, int y) const = 0;
    // A PNG with the alpha channel.
    virtual bool savePng(const std::string& path) const = 0;
};

std::unique_ptr<MemoryPicture> createMemoryPicture(int width, int height);

}  // namespace platform
