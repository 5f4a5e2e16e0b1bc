#pragma once

#include <cairo.h>

#include "platform/picture.h"

namespace platform {

// The cairo surface behind a memory picture made by createMemoryPicture, for
// the window backends that show it.
cairo_surface_t* cairoSurfaceOf(const MemoryPicture& picture);

}  // namespace platform
