#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/picture.h"

struct PictureSize {
    int32_t width;
    int32_t height;
};

// The size every skin picture of the main window has (ids 128 and 162 to 208).
std::optional<PictureSize> skinPictureSize(int32_t id);

// A plain picture of the right size and a colour of its own, for a picture
// the program lacks: the window keeps its shape and every element its place.
std::unique_ptr<platform::Picture> placeholderPicture(int32_t id);
