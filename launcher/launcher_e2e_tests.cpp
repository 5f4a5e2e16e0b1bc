// The built VelaLauncher.exe on a private X server: found by its title,
// clicked, started twice, and looked at through a compositor.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "launcher/testing/launcher_on_screen.h"
#include "tests/support/child_process.h"

namespace {

TEST_F(LauncherOnScreen, ShowsItsSkinAnswersClicksAndComesForwardOnASecondStart) {
    std::unique_ptr<ChildProcess> compositor;
    if (installed("xcompmgr")) {
        compositor =
            std::make_unique<ChildProcess>(std::vector<std::string>{programPath("xcompmgr")});
    }
    ChildProcess launcher(launcherCommand());
    std::string window;
    ASSERT_TRUE(waitFor([&] { return !(window = visibleWindow(kLauncherTitle)).empty(); }))
        << launcher.errors();
    const Geometry at = geometryOf(window);
    EXPECT_EQ(at.width, 982);
    EXPECT_EQ(at.height, 633);
    EXPECT_EQ(at.x, (XvfbDisplay::kWidth - 982) / 2 - 30);
    EXPECT_EQ(at.y, (XvfbDisplay::kHeight - 633) / 2);
    EXPECT_NE(server_.received(0).find("GET /vela/velafullclientorbis/config.xml "),
              std::string::npos);

    // The download button (orange) is drawn; through the compositor the window's
    // see-through corner shows the desktop. The window's left edge lies off
    // this small screen, so the right-hand corner is the one to look at.
    EXPECT_TRUE(waitFor([&] {
        const Rgb button = screen_.at(at.x + 740, at.y + 448);
        return button.r > 150 && button.r - button.b > 50;
    }));
    if (compositor) {
        EXPECT_TRUE(waitFor([&] {
            return near(screen_.at(at.x + 981, at.y), {0x80, 0x80, 0x80}, 12);
        }));
    }
    EXPECT_TRUE(
        screen_.save(artifact("launcher_screen.png"), XvfbDisplay::kWidth, XvfbDisplay::kHeight));

    // Enter and Escape do nothing.
    run({"xdotool", "key", "--window", window, "Escape", "Return"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(visibleWindow(kLauncherTitle).empty());
    EXPECT_FALSE(launcher.exited());

    // The check box takes its mark.
    const Rgb unchecked = screen_.at(at.x + 737, at.y + 502);
    click(at, 738, 502);
    EXPECT_TRUE(waitFor([&] { return differs(screen_.at(at.x + 737, at.y + 502), unchecked); }));

    // Close hides the launcher while nothing is installed.
    click(at, 949, 75);
    EXPECT_TRUE(waitFor([&] { return visibleWindow(kLauncherTitle).empty(); }));

    // A second start brings the first one's window back and ends.
    ChildProcess second(launcherCommand());
    EXPECT_EQ(second.wait(10000), 0) << second.errors();
    EXPECT_TRUE(waitFor([&] { return !visibleWindow(kLauncherTitle).empty(); }));
    EXPECT_FALSE(launcher.exited());

    // The age badge shows the notice.
    click(at, 920, 580);
    EXPECT_TRUE(waitFor([&] { return !visibleWindow("适龄提示").empty(); }));
}

TEST(LauncherWithoutScreen, SaysSoAndEnds) {
    ChildProcess launcher(
        {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", VELA_LAUNCHER_BINARY});
    EXPECT_EQ(launcher.wait(10000), 1);
    EXPECT_NE(launcher.errors().find("display"), std::string::npos);
}

}  // namespace
