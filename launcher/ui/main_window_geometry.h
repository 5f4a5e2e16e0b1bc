#pragma once

#include <cstdint>

#include "platform/desktop.h"

struct WindowPoint {
    int32_t x;
    int32_t y;
};

// Centred on the work area and 30 pixels left of centre. A work area smaller
// than the window gives a negative offset; keptInside() brings it back.
WindowPoint mainWindowPosition(const platform::ScreenRect& workArea);

// The top-left corner nearest to at that keeps a window of this size wholly
// inside the area; the area's own corner when the window is larger. An empty
// area (no screen) leaves at as it is.
WindowPoint keptInside(WindowPoint at, int32_t width, int32_t height,
                       const platform::ScreenRect& area);

// The download arrow's top on the next refresh: one pixel down, back to the
// top of its range (432) after the range's bottom (432 + bounceRange).
int32_t nextArrowTop(int32_t top, int32_t bounceRange);

constexpr int32_t kArrowTopmost = 432;
