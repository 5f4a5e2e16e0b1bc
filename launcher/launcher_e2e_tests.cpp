// The built VelaLauncher.exe on a private X server: found by its title,
// clicked with real pointer events (XTEST through xdotool), started twice,
// and looked at through a compositor.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "base/paths.h"
#include "launcher/testing/x_screen.h"
#include "launcher/testing/x_tray_host.h"
#include "tests/support/child_process.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_display.h"

namespace {

const char kTitle[] = "Orbis岚烬下载器";
const char kConfig[] = "<s3config><filever><version id=\"1\"/></filever></s3config>";
// The desktop behind the window, so that see-through pixels can be told from
// black ones.
constexpr unsigned long kDesktopGrey = 0x808080;

// The program's full path from PATH; empty when it is not installed.
std::string programPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return "";
}

bool installed(const char* program) {
    return !programPath(program).empty();
}

// Runs a program found on PATH and returns its standard output.
std::string run(std::vector<std::string> command) {
    command[0] = programPath(command[0]);
    ChildProcess child(command);
    child.wait(10000);
    return child.output();
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

using Rgb = XScreen::Rgb;

bool near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

bool differs(const Rgb& a, const Rgb& b) {
    return !near(a, b, 24);
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class LauncherOnScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!display_.installed() || !installed("xdotool")) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        }
        ASSERT_TRUE(display_.ok());
        ASSERT_TRUE(screen_.ok());
        screen_.paintDesktop(kDesktopGrey);
    }

    std::vector<std::string> launcherCommand(
        const std::string& binary = VELA_LAUNCHER_BINARY) const {
        return {"/usr/bin/env",
                // GTK's own allocations outlive the process by design.
                "ASAN_OPTIONS=detect_leaks=0", "XDG_CONFIG_HOME=" + home_.file("config"),
                "XDG_RUNTIME_DIR=" + home_.path(), "VELA_CONTENT_SERVER_HOST=" + server_.hostPort(),
                "VELA_ANALYTICS_ENDPOINT=http://127.0.0.1:" +
                    std::to_string(ScriptedServer::closedPort()) + "/event",
                binary};
    }

    // The ids of the launcher's shown windows with this exact title.
    std::string visibleWindow(const std::string& title) {
        std::string found =
            run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
        return found.substr(0, found.find('\n'));
    }

    Geometry geometryOf(const std::string& window) {
        std::istringstream shell(run({"xdotool", "getwindowgeometry", "--shell", window}));
        Geometry geometry;
        std::string line;
        while (std::getline(shell, line)) {
            const size_t equals = line.find('=');
            const std::string name = line.substr(0, equals);
            const int value = std::atoi(line.c_str() + equals + 1);
            if (name == "X")
                geometry.x = value;
            if (name == "Y")
                geometry.y = value;
            if (name == "WIDTH")
                geometry.width = value;
            if (name == "HEIGHT")
                geometry.height = value;
        }
        return geometry;
    }

    void click(const Geometry& window, int x, int y) {
        run({"xdotool", "mousemove", std::to_string(window.x + x), std::to_string(window.y + y)});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        run({"xdotool", "click", "1"});
    }

    // Keys go to the window under the pointer and with the focus: without a
    // window manager nothing else decides.
    void typeInto(const std::string& window, const std::vector<std::string>& keys) {
        const Geometry at = geometryOf(window);
        run({"xdotool", "mousemove", std::to_string(at.x + at.width / 2),
             std::to_string(at.y + at.height / 2)});
        run({"xdotool", "windowfocus", "--sync", window});
        for (const std::string& key : keys) {
            if (key.rfind("type:", 0) == 0) {
                run({"xdotool", "type", "--delay", "50", key.substr(5)});
            } else {
                run({"xdotool", "key", key});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // Focused, with the pointer away from it, so that no hover shows.
    std::vector<uint32_t> pixelsOf(const std::string& window) {
        run({"xdotool", "windowfocus", "--sync", window});
        run({"xdotool", "mousemove", "0", std::to_string(XvfbDisplay::kHeight - 1)});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const Geometry at = geometryOf(window);
        return screen_.area(at.x, at.y, at.width, at.height);
    }

    std::string artifact(const std::string& name) const {
        const char* kept = std::getenv("VELA_TEST_ARTIFACTS");
        return kept && *kept ? std::string(kept) + "/" + name : home_.file(name);
    }

    XvfbDisplay display_;
    XScreen screen_;
    TempDir home_;
    ScriptedServer server_{{ServerScript::reply(httpOk(kConfig))}};
};

TEST_F(LauncherOnScreen, ShowsItsSkinAnswersClicksAndComesForwardOnASecondStart) {
    XTrayHost tray(XvfbDisplay::kWidth);
    ASSERT_TRUE(tray.ok());
    std::unique_ptr<ChildProcess> compositor;
    if (installed("xcompmgr")) {
        compositor =
            std::make_unique<ChildProcess>(std::vector<std::string>{programPath("xcompmgr")});
    }
    ChildProcess launcher(launcherCommand());
    std::string window;
    ASSERT_TRUE(waitFor([&] { return !(window = visibleWindow(kTitle)).empty(); }))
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
    EXPECT_FALSE(visibleWindow(kTitle).empty());
    EXPECT_FALSE(launcher.exited());

    // The check box takes its mark.
    const Rgb unchecked = screen_.at(at.x + 737, at.y + 502);
    click(at, 738, 502);
    EXPECT_TRUE(waitFor([&] { return differs(screen_.at(at.x + 737, at.y + 502), unchecked); }));

    // Close hides the launcher to its tray icon while nothing is installed.
    ASSERT_TRUE(waitFor([&] { return tray.dockedIcons() == 1; }));
    click(at, 949, 75);
    EXPECT_TRUE(waitFor([&] { return visibleWindow(kTitle).empty(); }));

    // A second start brings the first one's window back and ends.
    ChildProcess second(launcherCommand());
    EXPECT_EQ(second.wait(10000), 0) << second.errors();
    EXPECT_TRUE(waitFor([&] { return !visibleWindow(kTitle).empty(); }));
    EXPECT_FALSE(launcher.exited());

    // The age badge shows the notice.
    click(at, 920, 580);
    EXPECT_TRUE(waitFor([&] { return !visibleWindow("适龄提示").empty(); }));
}

// Param.ini beside a copy of the program points the page at a local file.
TEST_F(LauncherOnScreen, ShowsItsPageOverTheSkinAndButtonsAroundItStillAnswer) {
    const std::string binary = home_.file("bin/VelaLauncher.exe");
    home_.write("bin/VelaLauncher.exe", TempDir::read(VELA_LAUNCHER_BINARY));
    ASSERT_EQ(::chmod(binary.c_str(), 0700), 0);
    const std::string page = home_.write(
        "page.html", "<html><body style='margin:0;background:#0000ff'>page</body></html>");
    home_.write("bin/Param.ini", "LauncherUrl&file://" + page);
    // The page window is see-through only through a compositor.
    if (!installed("xcompmgr")) {
        GTEST_SKIP() << "xcompmgr is not installed";
    }
    ChildProcess compositor({programPath("xcompmgr")});

    ChildProcess launcher(launcherCommand(binary));
    std::string window;
    ASSERT_TRUE(waitFor([&] { return !(window = visibleWindow(kTitle)).empty(); }))
        << launcher.errors();
    const Geometry at = geometryOf(window);
    // The page fills its rectangle (360, 108)-(935, 378) of the window.
    EXPECT_TRUE(waitFor([&] {
        return near(screen_.at(at.x + 600, at.y + 300), {0, 0, 255}, 24);
    })) << launcher.errors();
    EXPECT_TRUE(
        screen_.save(artifact("launcher_page.png"), XvfbDisplay::kWidth, XvfbDisplay::kHeight));
    // Around the page the skin shows: the download button is orange.
    const Rgb button = screen_.at(at.x + 740, at.y + 448);
    EXPECT_TRUE(button.r > 150 && button.r - button.b > 50);

    // The check box below the page still takes real clicks.
    const Rgb unchecked = screen_.at(at.x + 737, at.y + 502);
    click(at, 738, 502);
    EXPECT_TRUE(waitFor([&] { return differs(screen_.at(at.x + 737, at.y + 502), unchecked); }));
}

// The settings button opens "下载设置"; what was set there is shown again the
// next time, the check box included.
TEST_F(LauncherOnScreen, TheSettingsDialogKeepsWhatWasSetBetweenOpenings) {
    std::unique_ptr<ChildProcess> compositor;
    if (installed("xcompmgr")) {
        compositor =
            std::make_unique<ChildProcess>(std::vector<std::string>{programPath("xcompmgr")});
    }
    ChildProcess launcher(launcherCommand());
    std::string window;
    ASSERT_TRUE(waitFor([&] { return !(window = visibleWindow(kTitle)).empty(); }))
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
    std::unique_ptr<ChildProcess> compositor;
    if (installed("xcompmgr")) {
        compositor =
            std::make_unique<ChildProcess>(std::vector<std::string>{programPath("xcompmgr")});
    }
    ScriptedServer analytics({ServerScript::reply(httpOk("{}"))});
    std::vector<std::string> command = launcherCommand();
    command.insert(command.end() - 1, "VELA_ANALYTICS_ENDPOINT=" + analytics.url("/event"));
    ChildProcess launcher(command);
    std::string window;
    ASSERT_TRUE(waitFor([&] { return !(window = visibleWindow(kTitle)).empty(); }))
        << launcher.errors();
    ASSERT_TRUE(waitFor([&] { return tray.dockedIcons() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // Closed to the tray, a double-click on the icon brings the window back.
    click(geometryOf(window), 949, 75);
    ASSERT_TRUE(waitFor([&] { return visibleWindow(kTitle).empty(); }));
    run({"xdotool", "mousemove", std::to_string(tray.firstIconX()),
         std::to_string(tray.firstIconY())});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    run({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
    EXPECT_TRUE(waitFor([&] { return !visibleWindow(kTitle).empty(); }));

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
    ASSERT_TRUE(waitFor([&] { return !(window = visibleWindow(kTitle)).empty(); }))
        << launcher.errors();
    click(geometryOf(window), 949, 75);
    std::string prompt;
    ASSERT_TRUE(waitFor([&] { return !(prompt = visibleWindow("提示")).empty(); }));
    EXPECT_FALSE(visibleWindow(kTitle).empty());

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
