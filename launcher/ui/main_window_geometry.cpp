#include "launcher/ui/main_window_geometry.h"

#include "launcher/ui/main_window_layout.h"

WindowPoint mainWindowPosition(const platform::ScreenRect& workArea) {
    return {workArea.x + (workArea.width - kMainWindowWidth) / 2 - 30,
            workArea.y + (workArea.height - kMainWindowHeight) / 2};
}

int32_t nextArrowTop(int32_t top, int32_t bounceRange) {
    const int32_t next = top + 1;
    return next > kArrowTopmost + bounceRange ? kArrowTopmost : next;
}
