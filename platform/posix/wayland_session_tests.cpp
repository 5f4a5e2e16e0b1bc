/*
 * Checks windowSystemRoad against a table of DISPLAY and WAYLAND_DISPLAY pairs: three kinds of
 * session, and two rows where a variable is set but empty.
 */
#include "platform/posix/wayland_session.h"

#include <gtest/gtest.h>

#include "tests/support/named_rows.h"

namespace platform {
namespace {

// A row's leading text initialises the NamedRow base; the fields then follow in this order.
struct SessionRow : NamedRow {
    const char* display;
    const char* waylandDisplay;
    WindowSystemRoad road;
};

class WaylandSession : public testing::TestWithParam<SessionRow> {};

// Runs once per row. The values go in as arguments, so the process's own environment plays no
// part.
TEST_P(WaylandSession, PicksTheRoadThatLetsTheWindowMove) {
    const SessionRow& row = GetParam();
    EXPECT_EQ(windowSystemRoad(row.display, row.waylandDisplay), row.road);
}

// nullptr stands for an unset variable and \"\" for one set to nothing. Both must give the same
// road, so the last row expects what plain X11 does.
INSTANTIATE_TEST_SUITE_P(Rows, WaylandSession,
                         testing::Values(SessionRow{"plain X11", ":0", nullptr,
                                                    WindowSystemRoad::kToolkitDefault},
                                         SessionRow{"Wayland with XWayland", ":0", "wayland-0",
                                                    WindowSystemRoad::kXWayland},
                                         SessionRow{"Wayland alone", nullptr, "wayland-0",
                                                    WindowSystemRoad::kWaylandOnly},
                                         SessionRow{"an empty DISPLAY is no X server", "",
                                                    "wayland-0", WindowSystemRoad::kWaylandOnly},
                                         SessionRow{"an empty WAYLAND_DISPLAY is no Wayland", ":0",
                                                    "", WindowSystemRoad::kToolkitDefault}),
                         RowName());

}  // namespace
}  // namespace platform
