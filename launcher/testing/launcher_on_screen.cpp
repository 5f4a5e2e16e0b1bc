/*
 * Runs the launcher's screen tests through outside programs: xdotool finds windows, reports their
 * geometry and sends input, while pixels are read from the screen itself. Window ids stay in the
 * text form xdotool prints, and points inside a window are turned into screen points by adding its
 * corner. Short sleeps between steps leave the program time to react.
 */
#include "launcher/testing/launcher_on_screen.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/support/child_process.h"

const char kLauncherTitle[] = "Orbis岚烬下载器";
const char kVersionConfig[] = "<s3config><filever><version id=\"1\"/></filever></s3config>";

// Taken by value because the first word is replaced by its full path. The exit status is not
// looked at, so a search without a match simply gives empty text.
std::string run(std::vector<std::string> command) {
    command[0] = programPath(command[0]);
    ChildProcess child(command);
    child.wait(10000);
    return child.output();
}

bool near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

bool differs(const Rgb& a, const Rgb& b) {
    // One channel is enough: grey 128 and 150 count as alike, 128 and 153 as different.
    return !near(a, b, 24);
}

void LauncherOnScreen::SetUp() {
    // Comes before the assertions so that a machine without the tools skips instead of failing.
    if (!display_.installed() || !installed("xdotool")) {
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    }
    ASSERT_TRUE(display_.ok());
    ASSERT_TRUE(screen_.ok());
    screen_.paintDesktop(kDesktopGrey);
}

std::vector<std::string> LauncherOnScreen::launcherCommand(
    const std::string& binary, const std::vector<std::string>& env) const {
    std::vector<std::string> command = {
        "/usr/bin/env",
        // GTK's own allocations outlive the process by design.
        "ASAN_OPTIONS=detect_leaks=0", "XDG_CONFIG_HOME=" + home_.file("config"),
        "XDG_RUNTIME_DIR=" + home_.path(), "VELA_CONTENT_SERVER_HOST=" + server_.hostPort(),
        // Without a key the launcher opens with a box that says so; tests
        // that start something signed name a real one after this.
        "VELA_PUBLISHER_KEY=" + home_.file("keys/public.pem"),
        "VELA_ANALYTICS_ENDPOINT=http://127.0.0.1:" + std::to_string(ScriptedServer::closedPort()) +
            "/event"};
    // env applies assignments in order, so the caller's value wins over a default of the same
    // name. The binary goes last because env takes the first word without an equals sign as the
    // command.
    command.insert(command.end(), env.begin(), env.end());
    command.push_back(binary);
    return command;
}

std::string LauncherOnScreen::visibleWindow(const std::string& title) {
    // xdotool reads the name as a regular expression: the anchors rule out longer titles, and
    // special characters in a title would act as a pattern.
    std::string found = run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    return found.substr(0, found.find('\n'));
}

Geometry LauncherOnScreen::geometryOf(const std::string& window) {
    std::istringstream shell(run({"xdotool", "getwindowgeometry", "--shell", window}));
    Geometry geometry;
    std::string line;
    while (std::getline(shell, line)) {
        const size_t equals = line.find('=');
        const std::string name = line.substr(0, equals);
        // Without an equals sign npos + 1 wraps to 0, so the whole line is parsed and then matches
        // no name. If nothing matches, the geometry stays all zero.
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

void LauncherOnScreen::click(const Geometry& window, int x, int y) {
    run({"xdotool", "mousemove", std::to_string(window.x + x), std::to_string(window.y + y)});
    // Lets the window handle the move, and show its hover, before the button goes down.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    run({"xdotool", "click", "1"});
}

void LauncherOnScreen::typeInto(const std::string& window, const std::vector<std::string>& keys) {
    const Geometry at = geometryOf(window);
    run({"xdotool", "mousemove", std::to_string(at.x + at.width / 2),
         std::to_string(at.y + at.height / 2)});
    run({"xdotool", "windowfocus", "--sync", window});
    for (const std::string& key : keys) {
        // True only for a prefix: "type:abc" types abc, while "Return" is sent as a key.
        if (key.rfind("type:", 0) == 0) {
            run({"xdotool", "type", "--delay", "50", key.substr(5)});
        } else {
            run({"xdotool", "key", key});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::vector<uint32_t> LauncherOnScreen::pixelsOf(const std::string& window) {
    run({"xdotool", "windowfocus", "--sync", window});
    // Parks the pointer in the bottom left corner of the screen; the pause after it leaves time to
    // repaint without hover. The pixels come from the screen, so anything covering the window
    // would be in them.
    run({"xdotool", "mousemove", "0", std::to_string(XvfbDisplay::kHeight - 1)});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Geometry at = geometryOf(window);
    return screen_.area(at.x, at.y, at.width, at.height);
}

std::unique_ptr<ChildProcess> LauncherOnScreen::startCompositor() const {
    if (!installed("xcompmgr")) {
        return nullptr;
    }
    return std::make_unique<ChildProcess>(std::vector<std::string>{programPath("xcompmgr")});
}

std::unique_ptr<ChildProcess> LauncherOnScreen::startWindowManager() const {
    if (!installed("openbox")) {
        return nullptr;
    }
    // openbox runs its start-up command once it manages the screen.
    auto manager = std::make_unique<ChildProcess>(
        std::vector<std::string>{programPath("openbox"), "--startup", "echo managing"});
    std::optional<std::string> line;
    // Skips other output until the marker arrives. The limit applies to each line, and an empty
    // result ends the wait and fails the expectation below.
    while ((line = manager->readLine(10000)) && *line != "managing") {
    }
    EXPECT_TRUE(line) << manager->errors();
    return manager;
}

std::string LauncherOnScreen::artifact(const std::string& name) const {
    const char* kept = std::getenv("VELA_TEST_ARTIFACTS");
    // A variable that is set but empty counts as unset.
    return kept && *kept ? std::string(kept) + "/" + name : home_.file(name);
}
