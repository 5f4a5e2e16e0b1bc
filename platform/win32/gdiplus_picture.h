#pragma once

#include <windows.h>

#include "platform/picture.h"

namespace platform::win32 {

// The premultiplied 32-bit top-down pixels of a memory picture made by
// createMemoryPicture, for the window that shows it.
const uint32_t* pixelsOf(const MemoryPicture& picture);

}  // namespace platform::win32
