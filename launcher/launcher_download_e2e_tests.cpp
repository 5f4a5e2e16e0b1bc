// The built VelaLauncher.exe downloads a published full client from nginx
// on a private X server, driven by real pointer clicks (xdotool): agreement,
// download now, pause, continue, completion and the installer's start, with
// its usage events collected by a local analytics endpoint.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "launcher/testing/program_path.h"
#include "launcher/testing/wait_for.h"
#include "launcher/testing/x_screen.h"
#include "platform/files.h"
#include "tests/support/child_process.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/latency_proxy.h"
#include "tests/support/named_rows.h"
#include "tests/support/nginx_server.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_display.h"

namespace {

const char kTitle[] = "Orbis岚烬下载器";
constexpr unsigned long kDesktopGrey = 0x808080;
// The proxy holds each connection to this rate, so the download lasts long
// enough to be paused by a person's click.
constexpr uint64_t kBytesPerSecond = 768 * 1024;
constexpr size_t kPackFiles = 4;
constexpr size_t kPackFileBytes = 1536 * 1024;

struct Place {
    int x;
    int y;
};
constexpr Place kCheckBox{738, 502};
constexpr Place kBigButton{820, 450};
// Where the progress texts are drawn: sizes and time, and the percentage.
constexpr Place kSizesOrigin{495, 469};
constexpr Place kPercentOrigin{660, 435};

std::string run(std::vector<std::string> command) {
    if (command[0].find('/') == std::string::npos) {
        command[0] = programPath(command[0]);
    }
    ChildProcess child(command);
    child.wait(20000);
    return child.output() + child.errors();
}

// Generous: the first start of the web engine on a loaded machine is slow.
bool waitLong(const std::function<bool()>& condition) {
    return waitFor(condition, 60000);
}

std::string randomBytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// The ids of usage events the endpoint received, connection by connection.
std::vector<std::string> eventIds(const ScriptedServer& collector) {
    std::vector<std::string> ids;
    const std::string key = "\"EventID\":\"cus_";
    for (int i = 0; i < collector.connectionCount(); ++i) {
        const std::string request = collector.received(static_cast<size_t>(i));
        const size_t at = request.find(key);
        if (at != std::string::npos) {
            const size_t start = at + key.size();
            ids.push_back(request.substr(start, request.find('"', start) - start));
        }
    }
    return ids;
}

// Whether each of wanted appears in ids, in this order (others may lie between).
bool inOrder(const std::vector<std::string>& ids, const std::vector<std::string>& wanted) {
    size_t next = 0;
    for (const std::string& id : ids) {
        if (next < wanted.size() && id.rfind(wanted[next], 0) == 0) {
            ++next;
        }
    }
    return next == wanted.size();
}

class LauncherDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!display_.installed() || programPath("xdotool").empty() ||
            programPath("xcompmgr").empty()) {
            GTEST_SKIP() << "Xvfb, xdotool or xcompmgr is not installed";
        }
        ASSERT_TRUE(display_.ok());
        ASSERT_TRUE(screen_.ok());
        screen_.paintDesktop(kDesktopGrey);
        compositor_ =
            std::make_unique<ChildProcess>(std::vector<std::string>{programPath("xcompmgr")});
        publish();
        nginx_ = std::make_unique<NginxServer>(work_.file("server"));
        ASSERT_TRUE(nginx_->ok()) << nginx_->startError();
        proxy_ = std::make_unique<LatencyProxy>(nginx_->port(), 0, kBytesPerSecond);
    }

    // A full-client build with a signed installer, published as the
    // launcher's channel.
    void publish() {
        const std::string keys = work_.file("keys");
        ASSERT_TRUE(platform::createDirectory(keys));
        run({VELA_TOOL_BINARY, "keygen", keys + "/private.pem", keys + "/public.pem"});
        work_.write("build/VelaInstall.exe", TempDir::read(VELA_DEMO_INSTALLER));
        ASSERT_EQ(::chmod(work_.file("build/VelaInstall.exe").c_str(), 0755), 0);
        for (size_t i = 0; i < kPackFiles; ++i) {
            work_.write("build/data/pack" + std::to_string(i) + ".bin",
                        randomBytes(kPackFileBytes, static_cast<uint32_t>(i + 1)));
        }
        work_.write("build/data/readme.txt", "Lantern Of Ash\n");
        // Signed in the build already, so publishing signs it to the same bytes.
        run({VELA_TOOL_BINARY, "sign", "--key", keys + "/private.pem",
             work_.file("build/VelaInstall.exe")});
        const std::string said =
            run({VELA_TOOL_BINARY, "publish", work_.file("build"),
                 work_.file("server/vela/velafullclientorbis"), "--version", "1", "--manifest",
                 "fullclientver.dat", "--store", "*.bin", "--sign", "VelaInstall.exe", "--sign-key",
                 keys + "/private.pem"});
        ASSERT_TRUE(
            platform::fileSizeOf(work_.file("server/vela/velafullclientorbis/1/fullclientver.dat")))
            << said;
    }

    // settings: more of the environment, as NAME=value.
    std::unique_ptr<ChildProcess> startLauncher(const std::vector<std::string>& settings = {}) {
        std::vector<std::string> command{"/usr/bin/env",
                                         "ASAN_OPTIONS=detect_leaks=0",
                                         "HOME=" + work_.file("home"),
                                         "XDG_CONFIG_HOME=" + work_.file("config"),
                                         "XDG_RUNTIME_DIR=" + work_.path(),
                                         "VELA_CONTENT_SERVER_HOST=" + proxy_->hostPort(),
                                         "VELA_PUBLISHER_KEY=" + work_.file("keys/public.pem"),
                                         "VELA_ANALYTICS_ENDPOINT=" + collector_.url("/event"),
                                         "VELA_ANALYTICS_APP_KEY=demo",
                                         "VELA_ANALYTICS_SECRET=secret",
                                         VELA_LAUNCHER_BINARY};
        command.insert(command.end() - 1, settings.begin(), settings.end());
        return std::make_unique<ChildProcess>(command);
    }

    std::string installFolder() const { return work_.file("home/Games/velaorbis/vela/"); }

    std::string visibleWindow(const std::string& title) {
        const std::string found =
            run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
        return found.substr(0, found.find('\n'));
    }

    Place windowAt(const std::string& window) {
        std::istringstream shell(run({"xdotool", "getwindowgeometry", "--shell", window}));
        Place at{0, 0};
        std::string line;
        while (std::getline(shell, line)) {
            if (line.rfind("X=", 0) == 0) {
                at.x = std::atoi(line.c_str() + 2);
            } else if (line.rfind("Y=", 0) == 0) {
                at.y = std::atoi(line.c_str() + 2);
            }
        }
        return at;
    }

    void click(const Place& window, const Place& element) {
        run({"xdotool", "mousemove", std::to_string(window.x + element.x),
             std::to_string(window.y + element.y)});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        run({"xdotool", "click", "1"});
    }

    // What the progress texts show now.
    std::vector<uint32_t> progressTexts(const Place& window) {
        std::vector<uint32_t> shown =
            screen_.area(window.x + kSizesOrigin.x, window.y + kSizesOrigin.y, 200, 16);
        const std::vector<uint32_t> percent =
            screen_.area(window.x + kPercentOrigin.x, window.y + kPercentOrigin.y, 40, 20);
        shown.insert(shown.end(), percent.begin(), percent.end());
        return shown;
    }

    // Starts the launcher, ticks the agreement and presses download now.
    Place startDownload(ChildProcess& launcher) {
        std::string window;
        EXPECT_TRUE(waitLong([&] { return !(window = visibleWindow(kTitle)).empty(); }))
            << launcher.errors();
        // Wait until the skin is drawn in its place before clicking it. The
        // window is looked up again each time: under load the first one found
        // can be gone by the next look.
        Place at{0, 0};
        EXPECT_TRUE(waitLong([&] {
            window = visibleWindow(kTitle);
            if (window.empty()) {
                return false;
            }
            at = windowAt(window);
            const XScreen::Rgb button = screen_.at(at.x + 740, at.y + 448);
            return button.r > 150 && button.r - button.b > 50;
        })) << "window "
            << window << " at " << at.x << "," << at.y << "\n"
            << launcher.errors();
        screen_.save(artifact("launcher_ready.png"), XvfbDisplay::kWidth, XvfbDisplay::kHeight);
        click(at, kCheckBox);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        click(at, kBigButton);
        return at;
    }

    std::string artifact(const std::string& name) const {
        const char* kept = std::getenv("VELA_TEST_ARTIFACTS");
        return kept && *kept ? std::string(kept) + "/" + name : work_.file(name);
    }

    XvfbDisplay display_;
    XScreen screen_;
    TempDir work_;
    ScriptedServer collector_{{ServerScript::reply(httpOk("{\"code\":0}"))}};
    std::unique_ptr<ChildProcess> compositor_;
    std::unique_ptr<NginxServer> nginx_;
    std::unique_ptr<LatencyProxy> proxy_;
};

TEST_F(LauncherDownload, DownloadsPausesContinuesAndStartsTheSignedInstallerOnce) {
    std::unique_ptr<ChildProcess> launcher = startLauncher();
    const Place at = startDownload(*launcher);

    // The texts move while bytes arrive.
    const std::vector<uint32_t> first = progressTexts(at);
    ASSERT_TRUE(waitLong([&] { return progressTexts(at) != first; })) << launcher->errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(screen_.save(artifact("launcher_downloading.png"), XvfbDisplay::kWidth,
                             XvfbDisplay::kHeight));
    EXPECT_FALSE(platform::fileSizeOf(installFolder() + "installer_started.txt"));

    // Paused: once the texts have caught up, nothing moves.
    click(at, kBigButton);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const std::vector<uint32_t> paused = progressTexts(at);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(progressTexts(at), paused) << "bytes arrived while paused";
    EXPECT_FALSE(platform::fileSizeOf(installFolder() + "installer_started.txt"));

    // Continued: it runs to the end and the installer starts once.
    click(at, kBigButton);
    ASSERT_TRUE(waitFor(
        [&] { return platform::fileSizeOf(installFolder() + "installer_started.txt").has_value(); },
        60000))
        << launcher->errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(TempDir::read(installFolder() + "installer_started.txt"), "installer started\n");
    EXPECT_TRUE(
        screen_.save(artifact("launcher_complete.png"), XvfbDisplay::kWidth, XvfbDisplay::kHeight));

    // The folder holds the build (names in lower case, as the engine stores them).
    EXPECT_TRUE(TempDir::read(installFolder() + "velainstall.exe") ==
                TempDir::read(work_.file("build/VelaInstall.exe")));
    for (size_t i = 0; i < kPackFiles; ++i) {
        const std::string name = "data/pack" + std::to_string(i) + ".bin";
        EXPECT_TRUE(TempDir::read(installFolder() + name) ==
                    TempDir::read(work_.file("build/" + name)))
            << name;
    }
    EXPECT_EQ(TempDir::read(installFolder() + "data/readme.txt"), "Lantern Of Ash\n");
    const std::string values =
        TempDir::read(work_.file("config/Morrow Works/Lantern Of Ash/values.txt"));
    EXPECT_NE(values.find("downloadstate_orbismini"), std::string::npos) << values;

    // The events, in the order the person caused them. Progress bands come
    // on a timer, so after the pause the next one may come before or after
    // the completion, depending on how fast the rest arrived.
    std::vector<std::string> ids;
    EXPECT_TRUE(waitLong([&] {
        ids = eventIds(collector_);
        return inOrder(ids, {"completeRes_start", "completeRes_download", "completeRes_lessThan",
                             "completeRes_pause", "completeRes_pauseLessThan",
                             "completeRes_downloadComplete", "completeRes_Spd"}) &&
               inOrder(ids, {"completeRes_pause", "completeRes_lessThan"});
    })) << ::testing::PrintToString(ids);
    EXPECT_TRUE(inOrder(ids, {"completeRes_otherOS"})) << ::testing::PrintToString(ids);
}

TEST_F(LauncherDownload, ContinueAfterTheFolderWasRemovedSaysSoAndStaysPaused) {
    std::unique_ptr<ChildProcess> launcher = startLauncher();
    const Place at = startDownload(*launcher);
    const std::vector<uint32_t> first = progressTexts(at);
    ASSERT_TRUE(waitLong([&] { return progressTexts(at) != first; })) << launcher->errors();
    click(at, kBigButton);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    ASSERT_TRUE(platform::removeTree(installFolder()));
    click(at, kBigButton);
    std::string message;
    ASSERT_TRUE(waitLong([&] { return !(message = visibleWindow("提示")).empty(); }));
    run({"xdotool", "windowfocus", "--sync", message});
    run({"xdotool", "key", "Return"});
    EXPECT_TRUE(waitLong([&] { return visibleWindow("提示").empty(); }));

    // Still paused: nothing is written and the texts stand still.
    const std::vector<uint32_t> paused = progressTexts(at);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(progressTexts(at), paused);
    EXPECT_EQ(platform::entryKind(installFolder()), platform::EntryKind::kMissing);
    EXPECT_FALSE(launcher->exited());
}

// What stops a running download, and how it is mended before the person
// continues.
enum class Cause { kItemMissing, kDiskTooSmall, kUnsignedManifest };

struct FailureRow : NamedRow {
    Cause cause;
};

// Where the status line shows a failure's text and never a speed: past the
// widest speed text, short of the sizes text.
constexpr Place kStatusTail{43 + 120, 469};

class LauncherDownloadFailure : public LauncherDownload,
                                public ::testing::WithParamInterface<FailureRow> {
  protected:
    std::string channelFile(const std::string& name) const {
        return work_.file("server/vela/velafullclientorbis/1/" + name);
    }

    // Light grey text on the dark status line.
    bool statusTailHasText(const Place& window) {
        for (const uint32_t pixel :
             screen_.area(window.x + kStatusTail.x, window.y + kStatusTail.y, 100, 16)) {
            const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            if (std::min({r, g, b}) > 0x70 && std::max({r, g, b}) - std::min({r, g, b}) < 0x18) {
                return true;
            }
        }
        return false;
    }

    // The launcher's file size limit lifted, as space freed on its disk.
    void freeTheDisk(const std::string& window) {
        const pid_t launcher =
            static_cast<pid_t>(std::atoi(run({"xdotool", "getwindowpid", window}).c_str()));
        ASSERT_GT(launcher, 0);
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ASSERT_EQ(::prlimit(launcher, RLIMIT_FSIZE, &unlimited, nullptr), 0);
    }
};

TEST_P(LauncherDownloadFailure, SaysWhyItStoppedAndContinueFinishesOnceMended) {
    const Cause cause = GetParam().cause;
    std::vector<std::string> settings;
    if (cause == Cause::kItemMissing) {
        ASSERT_EQ(::rename(channelFile("data/pack2.bin").c_str(), work_.file("pack2").c_str()), 0);
    } else if (cause == Cause::kUnsignedManifest) {
        settings.push_back("VELA_REQUIRE_SIGNED_METADATA=1");
        ASSERT_EQ(::rename(channelFile("fullclientver.dat.sig").c_str(),
                           work_.file("manifest.sig").c_str()),
                  0);
    }
    std::unique_ptr<ChildProcess> launcher;
    {
        // Inherited by the launcher: the pack files are larger.
        std::optional<FileSizeLimit> smallDisk;
        if (cause == Cause::kDiskTooSmall) {
            smallDisk.emplace(1024 * 1024);
        }
        launcher = startLauncher(settings);
    }
    const Place at = startDownload(*launcher);
    ASSERT_TRUE(waitLong([&] { return statusTailHasText(at); })) << launcher->errors();
    EXPECT_TRUE(screen_.save(artifact(std::string("launcher_failed_") + GetParam().name + ".png"),
                             XvfbDisplay::kWidth, XvfbDisplay::kHeight));
    EXPECT_FALSE(platform::fileSizeOf(installFolder() + "installer_started.txt"));

    if (cause == Cause::kItemMissing) {
        ASSERT_EQ(::rename(work_.file("pack2").c_str(), channelFile("data/pack2.bin").c_str()), 0);
    } else if (cause == Cause::kUnsignedManifest) {
        ASSERT_EQ(::rename(work_.file("manifest.sig").c_str(),
                           channelFile("fullclientver.dat.sig").c_str()),
                  0);
    } else {
        freeTheDisk(visibleWindow(kTitle));
    }
    click(at, kBigButton);
    ASSERT_TRUE(waitFor(
        [&] { return platform::fileSizeOf(installFolder() + "installer_started.txt").has_value(); },
        60000))
        << launcher->errors();
    EXPECT_FALSE(statusTailHasText(at));
    for (size_t i = 0; i < kPackFiles; ++i) {
        const std::string name = "data/pack" + std::to_string(i) + ".bin";
        EXPECT_TRUE(TempDir::read(installFolder() + name) ==
                    TempDir::read(work_.file("build/" + name)))
            << name;
    }
    EXPECT_FALSE(inOrder(eventIds(collector_),
                         {"completeRes_downloadComplete", "completeRes_downloadComplete"}))
        << "one completion, after the mend";
}

INSTANTIATE_TEST_SUITE_P(Causes, LauncherDownloadFailure,
                         ::testing::Values(FailureRow{{"item missing"}, Cause::kItemMissing},
                                           FailureRow{{"disk too small"}, Cause::kDiskTooSmall},
                                           FailureRow{{"unsigned manifest"},
                                                      Cause::kUnsignedManifest}),
                         RowName());

}  // namespace
