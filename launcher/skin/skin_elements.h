#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/picture.h"

// Window pixels; right and bottom are outside.
struct SkinRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool contains(int32_t x, int32_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
};

using SkinPicture = std::shared_ptr<const platform::Picture>;

// A picture drawn whole (its top-left part of the rectangle's size). Id 0
// never reports a click; an invisible image is neither drawn nor clicked.
struct SkinImage {
    int32_t id = 0;
    SkinRect rect;
    SkinPicture image;
    bool visible = true;
};

enum SkinButtonState : int32_t { kButtonNormal = 0, kButtonHover = 1, kButtonPressed = 2 };

// A button with one picture part per state; a disabled button is neither
// drawn nor hit. With empty source rectangles it is an invisible hot area.
struct SkinButton {
    struct Face {
        SkinPicture image;
        SkinRect source;
    };

    int32_t id = 0;
    int32_t state = kButtonNormal;
    SkinRect rect;
    Face faces[3];
    bool enabled = true;
};

// One line of bold text; size in pixels, colour 0xAARRGGBB. With a width,
// only that many pixels right of x are drawn.
struct SkinText {
    int32_t id = 0;
    int32_t x = 0;
    int32_t y = 0;
    std::string text;
    std::string font;
    int32_t size = 12;
    uint32_t argb = 0xFF000000;
    bool visible = true;
    std::optional<int32_t> width;
};
