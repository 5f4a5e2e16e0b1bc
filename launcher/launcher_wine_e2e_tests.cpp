// The Windows build's VelaLauncher.exe under Wine on a private X server with
// a window manager, a compositor and an XEmbed tray: its skinned window,
// real clicks, the download of a full client from nginx, the tray, a second
// start and the notice without a server. Runs only with VELA_WINDOWS_BUILD
// set (scripts/build-windows.sh --test).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "launcher/testing/launcher_on_screen.h"
#include "launcher/testing/x_tray_host.h"
#include "platform/files.h"
#include "tests/support/named_rows.h"
#include "tests/support/nginx_server.h"
#include "tests/support/program_under_test.h"

namespace {

constexpr char kSettingsKey[] = "HKCU\\Software\\Morrow Works\\Lantern Of Ash";
constexpr int kPackFiles = 3;

// The Unix path as Wine's Windows programs name it: the root is drive Z:.
std::string windowsPath(std::string path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return "Z:" + path;
}

// Whether the big orange download button is drawn at the window's place.
bool skinDrawn(XScreen& screen, const Geometry& at) {
    const XScreen::Rgb button = screen.at(at.x + 740, at.y + 448);
    return button.r > 150 && button.r - button.b > 50;
}

class WineLauncher : public LauncherOnScreen {
  protected:
    void SetUp() override {
        if (!testingWindowsBuild()) {
            GTEST_SKIP() << "runs the Windows build: set VELA_WINDOWS_BUILD";
        }
        LauncherOnScreen::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Wine gives every program of a session the display driver its
        // desktop started with: a session that an earlier program began
        // without a display (or on another test's screen) would show none of
        // the launcher's windows here.
        endWineSession();
        windowManager_ = startWindowManager();
        compositor_ = startCompositor();
        // Every case starts from no stored settings: the Wine prefix is shared.
        wine({"reg", "delete", kSettingsKey, "/f"});
    }

    void TearDown() override {
        if (testingWindowsBuild()) {
            endWineSession();
        }
    }

    // Ends the prefix's Wine session, with every program in it, and waits
    // until it is gone.
    static void endWineSession() {
        ChildProcess(std::vector<std::string>{VELA_WINE_RUNNER, "--server", "-k"}).wait(60000);
        ChildProcess(std::vector<std::string>{VELA_WINE_RUNNER, "--server", "-w"}).wait(60000);
    }

    // A Windows program of the Wine prefix (reg, ...), waited for.
    std::string wine(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {VELA_WINE_RUNNER};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ChildProcess child(command);
        child.wait(60000);
        return child.output();
    }

    std::vector<std::string> wineLauncher(const std::vector<std::string>& env = {}) const {
        std::vector<std::string> command = {
            "/usr/bin/env", "VELA_CONTENT_SERVER_HOST=" + server_.hostPort(),
            "VELA_ANALYTICS_ENDPOINT=http://127.0.0.1:" +
                std::to_string(ScriptedServer::closedPort()) + "/event",
            // Without a key the launcher opens with a box that says so.
            "VELA_PUBLISHER_KEY=" + windowsPath(home_.file("keys/public.pem"))};
        command.insert(command.end(), env.begin(), env.end());
        command.push_back(VELA_WINE_RUNNER);
        command.push_back(programFile(VELA_LAUNCHER_BINARY));
        return command;
    }

    // The launcher's window once its skin is drawn; empty after a minute.
    std::string drawnWindow(ChildProcess& launcher) {
        std::string window;
        EXPECT_TRUE(waitFor(
            [&] {
                window = visibleWindow(kLauncherTitle);
                return !window.empty() && skinDrawn(screen_, geometryOf(window));
            },
            60000))
            << launcher.errors();
        return window;
    }

    // The Linux vela tool, waited for; what it said.
    static std::string vela(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {VELA_TOOL_BINARY};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ChildProcess child(command);
        child.wait(60000);
        return child.output() + child.errors();
    }

    std::unique_ptr<ChildProcess> windowManager_;
    std::unique_ptr<ChildProcess> compositor_;
};

TEST_F(WineLauncher, ShowsItsSkinnedWindowHidesToTheTrayAndComesForwardOnASecondStart) {
    XTrayHost tray(XvfbDisplay::kWidth);
    ASSERT_TRUE(tray.ok());
    ChildProcess launcher(wineLauncher());
    const std::string window = drawnWindow(launcher);
    ASSERT_FALSE(window.empty());
    const Geometry at = geometryOf(window);
    EXPECT_EQ(at.width, 982);
    EXPECT_EQ(at.height, 633);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(
        screen_.save(artifact("wine_launcher.png"), XvfbDisplay::kWidth, XvfbDisplay::kHeight));
    if (compositor_) {
        // The see-through corner shows the grey desktop, not black.
        EXPECT_TRUE(waitFor([&] {
            return near(screen_.at(at.x + 981, at.y), {0x80, 0x80, 0x80}, 12);
        }));
    }

    // A real click ticks the agreement box.
    const Rgb unchecked = screen_.at(at.x + 737, at.y + 502);
    click(at, 738, 502);
    EXPECT_TRUE(waitFor([&] { return differs(screen_.at(at.x + 737, at.y + 502), unchecked); }));

    // Close in the ready state hides the window to the tray icon.
    ASSERT_TRUE(waitFor([&] { return tray.dockedIcons() >= 1; }, 20000));
    click(at, 949, 75);
    EXPECT_TRUE(waitFor([&] { return visibleWindow(kLauncherTitle).empty(); }));
    EXPECT_FALSE(launcher.exited());

    // A second start brings the first one's window back and ends.
    ChildProcess second(wineLauncher());
    EXPECT_EQ(second.wait(60000), 0) << second.errors();
    EXPECT_TRUE(waitFor([&] { return !visibleWindow(kLauncherTitle).empty(); }));
    EXPECT_FALSE(launcher.exited());
}

TEST_F(WineLauncher, WithoutAServerTheNoticeShowsAndTheLauncherEndsWithItsExitEvent) {
    ScriptedServer analytics({ServerScript::reply(httpOk("{}"))});
    ChildProcess launcher(wineLauncher(
        {"VELA_CONTENT_SERVER_HOST=127.0.0.1:" + std::to_string(ScriptedServer::closedPort()),
         "VELA_ANALYTICS_ENDPOINT=" + analytics.url("/event")}));
    std::string notice;
    ASSERT_TRUE(waitFor([&] { return !(notice = visibleWindow("提示")).empty(); }, 60000))
        << launcher.errors();
    run({"xdotool", "windowfocus", "--sync", notice});
    run({"xdotool", "key", "Return"});
    EXPECT_EQ(launcher.wait(30000), 0) << launcher.errors();
    EXPECT_TRUE(waitFor([&] {
        for (int i = 0; i < analytics.connectionCount(); ++i) {
            if (analytics.received(i).find("cus_completeRes_ESC") != std::string::npos) {
                return true;
            }
        }
        return false;
    }));
}

struct ModalRow : NamedRow {
    const char* title;
    int openerX;
    int openerY;
    const char* closeKey;
};

class WineModal : public WineLauncher, public testing::WithParamInterface<ModalRow> {};

// While the box or dialog is up, a click on the main window does nothing;
// once it is closed, the window takes clicks again.
TEST_P(WineModal, HoldsTheMainWindowStillUntilItCloses) {
    ChildProcess launcher(wineLauncher());
    const std::string window = drawnWindow(launcher);
    ASSERT_FALSE(window.empty());
    const Geometry at = geometryOf(window);
    click(at, GetParam().openerX, GetParam().openerY);
    std::string modal;
    ASSERT_TRUE(waitFor([&] { return !(modal = visibleWindow(GetParam().title)).empty(); }));

    const Rgb unchecked = screen_.at(at.x + 737, at.y + 502);
    click(at, 738, 502);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(differs(screen_.at(at.x + 737, at.y + 502), unchecked));

    run({"xdotool", "windowfocus", "--sync", modal});
    run({"xdotool", "key", GetParam().closeKey});
    ASSERT_TRUE(waitFor([&] { return visibleWindow(GetParam().title).empty(); }));
    click(at, 738, 502);
    EXPECT_TRUE(waitFor([&] { return differs(screen_.at(at.x + 737, at.y + 502), unchecked); }));
}

INSTANTIATE_TEST_SUITE_P(Windows, WineModal,
                         testing::Values(ModalRow{{"message box"}, "适龄提示", 920, 580, "Return"},
                                         ModalRow{
                                             {"settings dialog"}, "下载设置", 865, 75, "Escape"}),
                         RowName());

// The Linux build and the Windows build under Wine, started one after the
// other on the same screen: the time from the start to the drawn window.
TEST_F(WineLauncher, StartToWindowTimeBesideTheLinuxBuild) {
    const auto timeToWindow = [&](const std::vector<std::string>& command) {
        const auto start = std::chrono::steady_clock::now();
        ChildProcess launcher(command);
        const std::string window = drawnWindow(launcher);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(window.empty());
        launcher.terminate();
        EXPECT_TRUE(waitFor([&] { return visibleWindow(kLauncherTitle).empty(); }));
        return seconds;
    };
    // Wine's own start-up (its server, the prefix) is not the launcher's.
    wine({"cmd", "/c", "exit"});
    const double linux = timeToWindow(launcherCommand(VELA_LINUX_LAUNCHER_BINARY));
    const double windows = timeToWindow(wineLauncher());
    std::printf("start to window: Linux %.2f s, Windows build under Wine %.2f s\n", linux, windows);
    RecordProperty("linux_seconds", std::to_string(linux));
    RecordProperty("wine_seconds", std::to_string(windows));
}

// A full client with a signed installer, published as the launcher's channel
// on nginx; the install folder is stored beforehand, as a earlier pick would.
class WineLauncherDownload : public WineLauncher {
  protected:
    void SetUp() override {
        WineLauncher::SetUp();
        if (IsSkipped()) {
            return;
        }
        const std::string keys = home_.file("keys");
        ASSERT_TRUE(platform::createDirectory(keys));
        vela({"keygen", keys + "/private.pem", keys + "/public.pem"});
        home_.write("build/VelaInstall.exe", TempDir::read(programFile(VELA_DEMO_INSTALLER)));
        for (int i = 0; i < kPackFiles; ++i) {
            home_.write("build/data/pack" + std::to_string(i) + ".bin",
                        std::string(512 * 1024, static_cast<char>('a' + i)));
        }
        vela({"sign", "--key", keys + "/private.pem", home_.file("build/VelaInstall.exe")});
        const std::string said =
            vela({"publish", home_.file("build"), home_.file("server/vela/velafullclientorbis"),
                  "--version", "1", "--manifest", "fullclientver.dat", "--store", "*.bin", "--sign",
                  "VelaInstall.exe", "--sign-key", keys + "/private.pem"});
        ASSERT_TRUE(
            platform::fileSizeOf(home_.file("server/vela/velafullclientorbis/1/fullclientver.dat")))
            << said;
        nginx_ = std::make_unique<NginxServer>(home_.file("server"));
        ASSERT_TRUE(nginx_->ok()) << nginx_->startError();
        ASSERT_TRUE(platform::createDirectory(home_.file("games")));
        wine({"reg", "add", kSettingsKey, "/v", "resdir_orbis", "/t", "REG_SZ", "/d",
              windowsPath(home_.file("games")) + "\\", "/f"});
    }

    std::unique_ptr<NginxServer> nginx_;
};

TEST_F(WineLauncherDownload, TicksTheAgreementDownloadsAndStartsTheSignedInstaller) {
    ChildProcess launcher(
        wineLauncher({"VELA_CONTENT_SERVER_HOST=127.0.0.1:" + std::to_string(nginx_->port()),
                      "VELA_PUBLISHER_KEY=" + windowsPath(home_.file("keys/public.pem"))}));
    const std::string window = drawnWindow(launcher);
    ASSERT_FALSE(window.empty());
    const Geometry at = geometryOf(window);
    click(at, 738, 502);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    click(at, 820, 450);

    const std::string installed = home_.file("games/velaorbis/vela/");
    // The installer creates its note before it writes it: wait for the words.
    ASSERT_TRUE(waitFor(
        [&] { return TempDir::read(installed + "installer_started.txt") == "installer started\n"; },
        120000))
        << launcher.errors();
    for (int i = 0; i < kPackFiles; ++i) {
        const std::string name = "data/pack" + std::to_string(i) + ".bin";
        EXPECT_TRUE(TempDir::read(installed + name) == TempDir::read(home_.file("build/" + name)))
            << name;
    }
    EXPECT_NE(wine({"reg", "query", kSettingsKey, "/v", "downloadstate_orbismini"}).find("1"),
              std::string::npos);
    EXPECT_TRUE(screen_.save(artifact("wine_launcher_complete.png"), XvfbDisplay::kWidth,
                             XvfbDisplay::kHeight));
}

}  // namespace
