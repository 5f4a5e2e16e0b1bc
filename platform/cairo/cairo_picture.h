#pragma once

#include <cairo.h>

#include "platform/picture.h"

namespace platform {

// The cairo surface behind a memory picture made by createMemoryPicture, for
// the window backends that show it.
cairo_surface_t* cairoSurfaceOf(const MemoryPicture& picture);
// The same for a picture made by decodePng or pictureOfSurface.
cairo_surface_t* cairoSurfaceOf(const Picture& picture);
// A picture holding its own reference to an image surface.
std::unique_ptr<Picture> pictureOfSurface(cairo_surface_t* surface);

}  // namespace platform
