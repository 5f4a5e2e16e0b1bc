// The built VelaLauncher.exe on a private X server: found by its title,
// clicked, started twice, and looked at through a compositor.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "base/paths.h"
#include "launcher/testing/launcher_on_screen.h"
#include "launcher/testing/x_tray_host.h"
#include "tests/support/child_process.h"

namespace {

TEST_F(LauncherOnScreen, ShowsItsSkinAnswersClicksAndComesForwardOnASecondStart) {
    XTrayHost tray(XvfbDisplay::kWidth);
    ASSERT_TRUE(tray.ok());
    const std::unique_ptr<ChildProcess> compositor = startCompositor();
    ChildProcess launcher(launcherCommand());
    std::string window;
    ASSERT_TRUE(waitFor([&] { return !(window = visibleWindow(kLauncherTitle)).empty(); }))
        << launcher.errors();
    const Geometry at = geometryOf(window);
    EXPECT_EQ(at.width, 982);
    EXPECT_EQ(at.height, 633);
    // Centred 30 pixels left of the middle would put its left edge off this
    // 1024 x 768 screen; it is kept wholly on it instead.
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, (XvfbDisplay::kHeight - 633) / 2);
    EXPECT_NE(server_.received(0).find("GET /vela/velafullclientorbis/config.xml "),
              std::string::npos);

    // The download button (orange) is drawn; through the compositor the window's
    // see-through corner shows the desktop.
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

    // Close hides the launcher to its tray icon while nothing is installed.
    ASSERT_TRUE(waitFor([&] { return tray.dockedIcons() == 1; }));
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

// The settings button opens "下载设置"; what was set there is shown again the
// next time, the check box included.
TEST_F(LauncherOnScreen, TheSettingsDialogKeepsWhatWasSetBetweenOpenings) {
    const std::unique_ptr<ChildProcess> compositor = startCompositor();
    ChildProcess launcher(launcherCommand());
    std::string window;
    ASSERT_TRUE(waitFor([&] { return !(window = visibleWindow(kLauncherTitle)).empty(); }))
        << launcher.errors();
    const Geometry at = geometryOf(window);

    click(at, 865, 75);
    std::string dialog;
    ASSERT_TRUE(waitFor([&] { return !(dialog = visibleWindow("下载设置")).empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<uint32_t> first = pixelsOf(dialog);
    EXPECT_TRUE(
        screen_.save(artifact("settings_dialog.png"), XvfbDisplay::kWidth, XvfbDisplay::kHeight));
    // The field has the focus: a new number, then the check box, then back.
    typeInto(dialog, {"ctrl+a", "type:1500", "shift+Tab", "space", "Tab"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<uint32_t> set = pixelsOf(dialog);
    EXPECT_NE(set, first) << "the typed number and the ticked box show";
    EXPECT_TRUE(screen_.save(artifact("settings_dialog_set.png"), XvfbDisplay::kWidth,
                             XvfbDisplay::kHeight));
    typeInto(dialog, {"Return"});
    ASSERT_TRUE(waitFor([&] { return visibleWindow("下载设置").empty(); }));

    click(at, 865, 75);
    ASSERT_TRUE(waitFor([&] { return !(dialog = visibleWindow("下载设置")).empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<uint32_t> again = pixelsOf(dialog);
    EXPECT_TRUE(screen_.save(artifact("settings_dialog_again.png"), XvfbDisplay::kWidth,
                             XvfbDisplay::kHeight));
    EXPECT_EQ(again, set) << "shown again as it was left";
    typeInto(dialog, {"Escape"});
    EXPECT_TRUE(waitFor([&] { return visibleWindow("下载设置").empty(); }));
    EXPECT_FALSE(launcher.exited());
}

// The tray menu's exit asks first; quitting there with auto-run ticked
// leaves the autostart entry and "AutoRun" 1 behind, and the launcher ends
// with its exit event.
TEST_F(LauncherOnScreen, TheTrayMenusExitAsksAndQuitsWithAutoRun) {
    XTrayHost tray(XvfbDisplay::kWidth);
    ASSERT_TRUE(tray.ok());
    const std::unique_ptr<ChildProcess> compositor = startCompositor();
    ScriptedServer analytics({ServerScript::reply(httpOk("{}"))});
    ChildProcess launcher(launcherCommand(VELA_LAUNCHER_BINARY,
                                          {"VELA_ANALYTICS_ENDPOINT=" + analytics.url("/event")}));
    std::string window;
    ASSERT_TRUE(waitFor([&] { return !(window = visibleWindow(kLauncherTitle)).empty(); }))
        << launcher.errors();
    ASSERT_TRUE(waitFor([&] { return tray.dockedIcons() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // Closed to the tray, a double-click on the icon brings the window back.
    click(geometryOf(window), 949, 75);
    ASSERT_TRUE(waitFor([&] { return visibleWindow(kLauncherTitle).empty(); }));
    run({"xdotool", "mousemove", std::to_string(tray.firstIconX()),
         std::to_string(tray.firstIconY())});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    run({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
    EXPECT_TRUE(waitFor([&] { return !visibleWindow(kLauncherTitle).empty(); }));

    run({"xdotool", "click", "3"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The menu has one item, "退出".
    run({"xdotool", "key", "Down", "Return"});
    std::string prompt;
    ASSERT_TRUE(waitFor([&] { return !(prompt = visibleWindow("提示")).empty(); }))
        << launcher.errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(
        screen_.save(artifact("exit_prompt.png"), XvfbDisplay::kWidth, XvfbDisplay::kHeight));

    // From the limit choice: down to "直接退出", over to the auto-run box, on
    // to OK.
    typeInto(prompt, {"Down", "Tab", "space", "Tab", "space"});
    ASSERT_EQ(launcher.wait(10000), 0) << launcher.errors();

    const std::string entry = TempDir::read(home_.file("config/autostart/VelaInstaller.desktop"));
    EXPECT_NE(entry.find(std::string("Exec=\"") + VELA_LAUNCHER_BINARY + "\"\n"), std::string::npos)
        << entry;
    EXPECT_NE(
        TempDir::read(home_.file("config/Morrow Works/Lantern Of Ash/values.txt")).find("AutoRun"),
        std::string::npos);
    EXPECT_TRUE(waitFor([&] {
        for (int i = 0; i < analytics.connectionCount(); ++i) {
            if (analytics.received(i).find("cus_completeRes_ESC") != std::string::npos) {
                return true;
            }
        }
        return false;
    }));
}

// A desktop without a tray: closing asks at once, so the launcher can still
// be ended; quitting without auto-run leaves no autostart entry.
TEST_F(LauncherOnScreen, WithoutATrayTheCloseButtonAsks) {
    ChildProcess launcher(launcherCommand());
    std::string window;
    ASSERT_TRUE(waitFor([&] { return !(window = visibleWindow(kLauncherTitle)).empty(); }))
        << launcher.errors();
    click(geometryOf(window), 949, 75);
    std::string prompt;
    ASSERT_TRUE(waitFor([&] { return !(prompt = visibleWindow("提示")).empty(); }));
    EXPECT_FALSE(visibleWindow(kLauncherTitle).empty());

    typeInto(prompt, {"Down", "Tab", "Tab", "space"});
    ASSERT_EQ(launcher.wait(10000), 0) << launcher.errors();
    EXPECT_FALSE(fileExists(home_.file("config/autostart/VelaInstaller.desktop")));
}

TEST(LauncherWithoutScreen, SaysSoAndEnds) {
    ChildProcess launcher(
        {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", VELA_LAUNCHER_BINARY});
    EXPECT_EQ(launcher.wait(10000), 1);
    EXPECT_NE(launcher.errors().find("display"), std::string::npos);
}

}  // namespace
