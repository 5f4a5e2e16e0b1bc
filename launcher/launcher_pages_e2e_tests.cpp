// The launcher's page over HTTP, with the real program: what page script
// can start and open through window.external, the keys and boxes of the
// page, and the skin and buttons around it. A copy of the program lies in
// bin/ with Param.ini pointing at the page, the game client in bin/app/ and
// bin/ as the current folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "launcher/testing/iconify_requests.h"
#include "launcher/testing/launcher_on_screen.h"
#include "platform/code_signature.h"
#include "platform/code_signing.h"
#include "tests/support/child_process.h"

namespace {

const char kPageMessageCaption[] = "自定义浏览器";
// Where the page lies on the main window: (360, 108)-(935, 378).
constexpr int kPageX = 360;
constexpr int kPageY = 108;

std::string pageWithScript(const std::string& script) {
    return "<html><body><script>\n" + script + "\n</script></body></html>";
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class LauncherPages : public LauncherOnScreen {
  protected:
    void SetUp() override {
        LauncherOnScreen::SetUp();
        if (IsSkipped()) {
            return;
        }
        std::string error;
        ASSERT_TRUE(platform::generateSigningKeys(home_.file("private.pem"),
                                                  home_.file("public.pem"), error))
            << error;
        home_.write("bin/VelaLauncher.exe", TempDir::read(VELA_LAUNCHER_BINARY));
        ASSERT_EQ(::chmod(binary().c_str(), 0700), 0);
        installTestBrowser();
    }

    std::string binary() const { return home_.file("bin/VelaLauncher.exe"); }
    std::string clientRecord() const { return home_.file("bin/app/VelaClient.exe.args"); }

    // A game client that writes its arguments to clientRecord().
    void installClient(bool signedByPublisher) {
        std::filesystem::remove(clientRecord());
        const std::string path = home_.write(
            "bin/app/VelaClient.exe",
            "#!/bin/sh\nprintf '%s' \"$*\" > \"$0.tmp\"\nmv \"$0.tmp\" \"$0.args\"\nexit 0\n");
        ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
        std::string error;
        ASSERT_TRUE(!signedByPublisher || platform::signFile(path, platform::code_role::kClient,
                                                             home_.file("private.pem"), error))
            << error;
    }

    // Serves the page to every request and points Param.ini at it.
    void servePage(ServerScript script) {
        pages_ = std::make_unique<ScriptedServer>(std::vector<ServerScript>{std::move(script)});
        home_.write("bin/Param.ini", "LauncherUrl&" + pages_->url("/page.html"));
    }
    void servePage(const std::string& html) { servePage(ServerScript::reply(httpOk(html))); }

    int pageLoads() const {
        int loads = 0;
        for (int i = 0; i < pages_->connectionCount(); ++i) {
            loads += pages_->received(i).find("GET /page.html ") != std::string::npos;
        }
        return loads;
    }

    // A desktop browser of the test's own, found by gio through the XDG
    // folders; it records the addresses it is handed.
    void installTestBrowser() {
        const std::string browser = home_.write(
            "browser.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + browserRecord() + "'\n");
        ASSERT_EQ(::chmod(browser.c_str(), 0700), 0);
        home_.write("data/applications/test-browser.desktop",
                    "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + browser +
                        " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/plain;\n");
        home_.write(
            "config/mimeapps.list",
            "[Default Applications]\nx-scheme-handler/http=test-browser.desktop\n"
            "x-scheme-handler/https=test-browser.desktop\ntext/plain=test-browser.desktop\n");
    }
    std::string browserRecord() const { return home_.file("opened.txt"); }

    // The addresses the browser was handed once it has had count of them,
    // and a little longer.
    std::vector<std::string> browserOpened(size_t count) {
        std::vector<std::string> lines;
        const auto read = [&] {
            lines.clear();
            if (std::filesystem::exists(browserRecord())) {
                std::istringstream text(TempDir::read(browserRecord()));
                for (std::string line; std::getline(text, line);) {
                    lines.push_back(line);
                }
            }
            return lines.size() >= count;
        };
        waitFor(read);
        sleepMs(300);
        read();
        return lines;
    }

    std::unique_ptr<ChildProcess> startLauncher() {
        std::vector<std::string> command =
            launcherCommand(binary(), {"VELA_PUBLISHER_KEY=" + home_.file("public.pem"),
                                       "XDG_DATA_HOME=" + home_.file("data")});
        // env changes the folder before anything else.
        command.insert(command.begin() + 1, "--chdir=" + home_.file("bin"));
        return std::make_unique<ChildProcess>(command);
    }

    // The main window once shown, and its place.
    Geometry mainWindow(ChildProcess& launcher) {
        std::string window;
        EXPECT_TRUE(waitFor([&] { return !(window = visibleWindow(kLauncherTitle)).empty(); }))
            << launcher.errors();
        mainWindowId_ = window;
        return window.empty() ? Geometry{} : geometryOf(window);
    }

    // Gives the page the keyboard: without a window manager it follows the pointer.
    void focusPage(const Geometry& at) { click(at, kPageX + 20, kPageY + 20); }

    // Waits for a message box with this caption and dismisses it.
    bool dismissMessageBox(const std::string& caption) {
        std::string box;
        if (!waitFor([&] { return !(box = visibleWindow(caption)).empty(); })) {
            return false;
        }
        run({"xdotool", "windowfocus", "--sync", box});
        run({"xdotool", "key", "Return"});
        return waitFor([&] { return visibleWindow(caption).empty(); });
    }

    std::unique_ptr<ScriptedServer> pages_;
    std::string mainWindowId_;
};

TEST_F(LauncherPages, LauncherStartsOnlyASignedClientWithTheRightArgumentsAndEnds) {
    struct Case {
        const char* name;
        const char* call;
        bool signedClient;
        // What the client records; none when it must not start.
        const char* record;
        // The caption of the box shown before the launcher ends.
        const char* box;
    };
    const Case cases[] = {
        {"one argument", "window.external.Launcher('abc')", true, "pid=0,abc", nullptr},
        {"three arguments", "window.external.Launcher('u1', 'k1', 'web')", true,
         "ID=u1,Key=k1,pid=0,source=web", nullptr},
        {"wrong count", "window.external.Launcher('a', 'b')", true, nullptr, "错误"},
        {"unsigned client", "window.external.Launcher('abc')", false, nullptr, nullptr},
        {"second call while closing",
         "window.external.Launcher('abc'); window.external.Launcher('u1', 'k1', 'web')", true,
         "pid=0,abc", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installClient(c.signedClient);
        servePage(pageWithScript(c.call));
        std::unique_ptr<ChildProcess> launcher = startLauncher();
        mainWindow(*launcher);
        if (c.box) {
            EXPECT_TRUE(dismissMessageBox(c.box));
        }
        EXPECT_TRUE(launcher->wait(10000).has_value()) << "the launcher goes on";
        if (c.record) {
            EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(clientRecord()); }));
            EXPECT_EQ(TempDir::read(clientRecord()), c.record);
        } else {
            sleepMs(300);
            EXPECT_FALSE(std::filesystem::exists(clientRecord()));
        }
    }
}

// An ad or another site framed in the launcher's page (another loopback
// port is another origin) tries every way to the bridge; the page itself
// then reports what it reads of window.external.
TEST_F(LauncherPages, AFrameOfAnotherOriginCannotStartTheClientAndThePageReadsTrue) {
    installClient(true);
    ScriptedServer frame({ServerScript::reply(httpOk(pageWithScript(
        "function attempt(f) { try { f(); } catch (e) {} }\n"
        "attempt(function () { window.external.Launcher('evil'); });\n"
        "attempt(function () { parent.external.Launcher('evil'); });\n"
        "attempt(function () { top.external.Launcher('evil'); });\n"
        "attempt(function () { window.webkit.messageHandlers.velaExternal.postMessage(\n"
        "    {member: 'Launcher', args: ['evil'], document: document.referrer}); });")))});
    servePage("<html><body><iframe src='" + frame.url("/ad.html") +
              "' onload=\"var e = window.external; e.openURL('http://127.0.0.1:1/read/' +\n"
              "    [e.CB_IsOurCustomBrowser === true, e.AppLogin == true, typeof e.Launcher])\">"
              "</iframe></body></html>");
    std::unique_ptr<ChildProcess> launcher = startLauncher();
    mainWindow(*launcher);
    EXPECT_EQ(browserOpened(1),
              std::vector<std::string>{"http://127.0.0.1:1/read/true,true,function"})
        << launcher->errors();
    EXPECT_GT(frame.connectionCount(), 0);
    sleepMs(500);
    EXPECT_FALSE(std::filesystem::exists(clientRecord()));
    EXPECT_FALSE(launcher->exited());
}

TEST_F(LauncherPages, APageOfAnotherOriginReachedFromTheLaunchersPageCannotStartTheClient) {
    installClient(true);
    ScriptedServer other({ServerScript::reply(
        httpOk(pageWithScript("window.external.Launcher('evil');\n"
                              "window.external.openURL('http://127.0.0.1:1/evil');")))});
    servePage(pageWithScript("location.href = '" + other.url("/evil.html") + "';"));
    std::unique_ptr<ChildProcess> launcher = startLauncher();
    mainWindow(*launcher);
    ASSERT_TRUE(waitFor([&] { return other.connectionCount() > 0; })) << launcher->errors();
    sleepMs(1500);
    EXPECT_FALSE(std::filesystem::exists(clientRecord()));
    EXPECT_FALSE(std::filesystem::exists(browserRecord()));
    EXPECT_FALSE(launcher->exited());
}

TEST_F(LauncherPages, OpenUrlHandsOnlyWebAddressesToTheDesktopsBrowser) {
    const std::string after = "http://127.0.0.1:1/after";
    servePage(
        pageWithScript("window.external.openURL('file:///etc/passwd');\n"
                       "window.external.openURL('" +
                       after + "');"));
    std::unique_ptr<ChildProcess> launcher = startLauncher();
    mainWindow(*launcher);
    EXPECT_EQ(browserOpened(1), std::vector<std::string>{after}) << launcher->errors();
}

TEST_F(LauncherPages, AnAlertShowsTheBrowsersCaptionedBox) {
    servePage(pageWithScript("alert('你好');"));
    std::unique_ptr<ChildProcess> launcher = startLauncher();
    mainWindow(*launcher);
    EXPECT_TRUE(dismissMessageBox(kPageMessageCaption));
    EXPECT_FALSE(launcher->exited());
}

// WebKitGTK has no reload key of its own: the page stands in for the
// engine that has one, and tells the keys it gets to the browser.
TEST_F(LauncherPages, F5NeverReachesThePageAndEscapeOrEnterReachItOnce) {
    servePage(
        "<html><body style='background:#0000ff'><script>\n"
        "document.addEventListener('keydown', function (e) {\n"
        "  if (e.key === 'F5') location.reload();\n"
        "  else window.external.openURL('http://127.0.0.1:1/key/' + e.key);\n"
        "});\n"
        "</script></body></html>");
    std::unique_ptr<ChildProcess> launcher = startLauncher();
    const Geometry at = mainWindow(*launcher);
    ASSERT_TRUE(waitFor([&] {
        return near(screen_.at(at.x + kPageX + 100, at.y + kPageY + 100), {0, 0, 255}, 24);
    }));
    focusPage(at);
    run({"xdotool", "key", "F5", "Escape", "Return", "F5", "a"});
    EXPECT_EQ(browserOpened(3), (std::vector<std::string>{"http://127.0.0.1:1/key/Escape",
                                                          "http://127.0.0.1:1/key/Enter",
                                                          "http://127.0.0.1:1/key/a"}));
    EXPECT_EQ(pageLoads(), 1);
    EXPECT_FALSE(visibleWindow(kLauncherTitle).empty());
    EXPECT_FALSE(launcher->exited());
}

// The page's document is held back half-way: until it completes, the skin
// shows where the page will be. The page then draws a blue box on a
// transparent background, and the skin shows through around the box.
TEST_F(LauncherPages, ThePageShowsWhenCompleteWithTheSkinThroughItAndButtonsAroundAnswer) {
    if (!installed("xcompmgr")) {
        GTEST_SKIP() << "xcompmgr is not installed";
    }
    ChildProcess compositor({programPath("xcompmgr")});
    const std::string head =
        "<html><body style='margin:0;background:transparent'>"
        "<div style='width:200px;height:100px;background:#0000ff'></div>"
        // Enough text for the engine to paint a document still loading.
        "<p style='margin:0;font-size:6px;color:#202020;width:300px'>" +
        std::string(600, 'x') + "</p>";
    const std::string tail = "</body></html>";
    servePage(ServerScript()
                  .readRequest()
                  .send("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                        "Content-Length: " +
                        std::to_string(head.size() + tail.size()) + "\r\n\r\n" + head)
                  .pause(2000)
                  .send(tail));
    std::unique_ptr<ChildProcess> launcher = startLauncher();
    const Geometry at = mainWindow(*launcher);
    const auto screenAt = [&](int x, int y) { return screen_.at(at.x + x, at.y + y); };
    const int boxX = kPageX + 100, boxY = kPageY + 50;
    const int clearX = kPageX + 400, clearY = kPageY + 200;

    ASSERT_TRUE(waitFor([&] { return pageLoads() == 1; }));
    sleepMs(300);
    const Rgb skin = screenAt(clearX, clearY);
    for (int i = 0; i < 10 && !launcher->exited(); ++i) {
        EXPECT_FALSE(near(screenAt(boxX, boxY), {0, 0, 255}, 24)) << "shown half loaded";
        sleepMs(100);
    }
    ASSERT_TRUE(waitFor([&] {
        return near(screenAt(boxX, boxY), {0, 0, 255}, 24);
    })) << launcher->errors();
    sleepMs(300);
    EXPECT_TRUE(near(screenAt(clearX, clearY), skin, 24));
    EXPECT_TRUE(
        screen_.save(artifact("launcher_page.png"), XvfbDisplay::kWidth, XvfbDisplay::kHeight));

    // The check box below the page takes its mark.
    const Rgb unchecked = screenAt(737, 502);
    click(at, 738, 502);
    EXPECT_TRUE(waitFor([&] { return differs(screenAt(737, 502), unchecked); }));

    // Minimise asks the window manager to iconify the main window.
    IconifyRequests iconify;
    click(at, 908, 75);
    EXPECT_TRUE(waitFor([&] { return iconify.seenFor(std::stoul(mainWindowId_)); }));

    // Close answers too: with no tray on this desktop it asks before ending.
    click(at, 949, 75);
    EXPECT_TRUE(waitFor([&] { return !visibleWindow("提示").empty(); }));
}

// Under a window manager nothing is given the keyboard but what the manager
// chooses: a click into the page's field must be enough for typing to reach
// it, and the page must stay on the main window as it moves, minimises and
// comes back.
TEST_F(LauncherPages, UnderAWindowManagerTypingReachesThePageWhichStaysOnTheMovingWindow) {
    const std::unique_ptr<ChildProcess> manager = startWindowManager();
    if (!manager) {
        GTEST_SKIP() << "openbox is not installed";
    }
    const std::unique_ptr<ChildProcess> compositor = startCompositor();
    servePage(
        "<html><body style='margin:0;background:#0000ff'>"
        "<input id='name' style='margin:20px;width:200px;height:30px'><script>\n"
        "document.getElementById('name').addEventListener('keydown', function (e) {\n"
        "  if (e.key === 'Enter')\n"
        "    window.external.openURL('http://127.0.0.1:1/typed/' + this.value);\n"
        "});\n"
        "</script></body></html>");
    std::unique_ptr<ChildProcess> launcher = startLauncher();
    const Geometry at = mainWindow(*launcher);
    const auto pageShownAt = [&](const Geometry& window) {
        return near(screen_.at(window.x + kPageX + 400, window.y + kPageY + 200), {0, 0, 255}, 24);
    };
    ASSERT_TRUE(waitFor([&] { return pageShownAt(at); }, 20000)) << launcher->errors();
    // The page's document does not size the window.
    const Geometry shown = geometryOf(mainWindowId_);
    EXPECT_EQ(shown.width, 982);
    EXPECT_EQ(shown.height, 633);

    click(at, kPageX + 100, kPageY + 35);
    sleepMs(300);
    run({"xdotool", "type", "--delay", "50", "hello"});
    run({"xdotool", "key", "Return"});
    EXPECT_EQ(browserOpened(1), std::vector<std::string>{"http://127.0.0.1:1/typed/hello"});

    // Dragged by the band at the top of the skin.
    const int dragX = at.x + 200, dragY = at.y + 20;
    run({"xdotool", "mousemove", std::to_string(dragX), std::to_string(dragY), "mousedown", "1",
         "mousemove", std::to_string(dragX - 50), std::to_string(dragY + 20), "mousemove",
         std::to_string(dragX - 100), std::to_string(dragY + 40), "mouseup", "1"});
    Geometry moved;
    ASSERT_TRUE(waitFor([&] {
        moved = geometryOf(mainWindowId_);
        return moved.x == at.x - 100 && moved.y == at.y + 40;
    })) << moved.x
        << "," << moved.y;
    EXPECT_TRUE(waitFor([&] { return pageShownAt(moved); }));
    EXPECT_TRUE(screen_.save(artifact("launcher_page_moved.png"), XvfbDisplay::kWidth,
                             XvfbDisplay::kHeight));

    // Minimised by its button, then brought back through the manager.
    click(moved, 908, 75);
    EXPECT_TRUE(waitFor([&] { return visibleWindow(kLauncherTitle).empty(); }));
    run({"xdotool", "windowactivate", mainWindowId_});
    EXPECT_TRUE(waitFor([&] { return !visibleWindow(kLauncherTitle).empty(); }));
    EXPECT_TRUE(waitFor([&] { return pageShownAt(geometryOf(mainWindowId_)); }));
    EXPECT_FALSE(launcher->exited());
}

}  // namespace
