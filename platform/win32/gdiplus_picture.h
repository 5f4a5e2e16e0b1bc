#pragma once

#include <windows.h>

#include <memory>

#include "platform/picture.h"

namespace Gdiplus {
class Bitmap;
}

namespace platform::win32 {

// The premultiplied 32-bit top-down pixels of a memory picture made by
// createMemoryPicture, for the window that shows it.
const uint32_t* pixelsOf(const MemoryPicture& picture);

// The GDI+ bitmaps behind the pictures made here (decodePng,
// createMemoryPicture), for the drawing calls that need more than draw().
Gdiplus::Bitmap& bitmapOf(const Picture& picture);
Gdiplus::Bitmap& bitmapOf(MemoryPicture& picture);
// A picture that owns bitmap.
std::unique_ptr<Picture> pictureOf(std::unique_ptr<Gdiplus::Bitmap> bitmap);

// An icon of the picture for a window or the tray; null when it cannot be
// made. The caller destroys it (DestroyIcon).
HICON iconOf(const Picture& picture);

}  // namespace platform::win32
