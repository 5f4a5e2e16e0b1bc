#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/picture.h"

// Drawing into a memory picture beyond whole pictures: parts of pictures,
// texts, clearing and filling, each kept inside a clip rectangle. Source
// over what is there, alpha kept.
namespace platform {

struct PixelRect {
    int x;
    int y;
    int width;
    int height;
};

struct TextStyle {
    // Tried first; when it is not installed, a CJK sans face takes its place.
    std::string family;
    int sizePixels;
    uint32_t argb;  // not premultiplied
    bool bold;
};

// Makes the area fully transparent.
void clearArea(MemoryPicture& target, const PixelRect& area);
void fillArea(MemoryPicture& target, const PixelRect& area, uint32_t argb);
// The part source of picture, unscaled, with its top-left corner at (x, y).
void drawPicturePart(MemoryPicture& target, const Picture& picture, int x, int y,
                     const PixelRect& source, const PixelRect& clip);
// UTF-8 text, one line, the top-left of its layout box at (x, y).
void drawText(MemoryPicture& target, const std::string& text, const TextStyle& style, int x, int y,
              const PixelRect& clip);
// A picture of what the memory picture holds now.
std::unique_ptr<Picture> snapshotPicture(const MemoryPicture& source);

}  // namespace platform
