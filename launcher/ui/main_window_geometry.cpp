/*
 * Pure arithmetic for placing the main window and moving the download arrow, with no state kept
 * between calls.
 */
#include "launcher/ui/main_window_geometry.h"

#include <algorithm>

#include "launcher/ui/main_window_layout.h"

// A 1920 x 1040 area at 0,0 gives x = 469 - 30 = 439 and y = 203.
WindowPoint mainWindowPosition(const platform::ScreenRect& workArea) {
    return {workArea.x + (workArea.width - kMainWindowWidth) / 2 - 30,
            workArea.y + (workArea.height - kMainWindowHeight) / 2};
}

namespace {

int32_t keptInRange(int32_t start, int32_t length, int32_t areaStart, int32_t areaLength) {
    // The outer max wins when the window is longer than the area: length 982 in 0..800 gives
    // min(-121, -182) = -182, then 0.
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

}  // namespace

WindowPoint keptInside(WindowPoint at, int32_t width, int32_t height,
                       const platform::ScreenRect& area) {
    if (area.width <= 0 || area.height <= 0) {
        return at;
    }
    return {keptInRange(at.x, width, area.x, area.width),
            keptInRange(at.y, height, area.y, area.height)};
}

int32_t nextArrowTop(int32_t top, int32_t bounceRange) {
    const int32_t next = top + 1;
    return next > kArrowTopmost + bounceRange ? kArrowTopmost : next;
}
