#pragma once

#include <memory>

#include "platform/picture_drawing.h"

// A width x height picture of one colour (0xAARRGGBB, not premultiplied).
inline std::unique_ptr<platform::Picture> solidPicture(int width, int height, uint32_t argb) {
    auto canvas = platform::createMemoryPicture(width, height);
    platform::fillArea(*canvas, {0, 0, width, height}, argb);
    return platform::snapshotPicture(*canvas);
}
