/*
 * Drives the updater window through a recording desktop and checks what it draws, which boxes and
 * pages it opens and which exit code ends its loop. Tests either post engine messages by hand and
 * drain the loop with runPosted(), or start a real update against a scripted local server. Posted
 * messages are handled only while the loop runs, so expectations on their effects come after it.
 * An exit code of 99 means the window left the loop running; 0 or 1 means it ended the run itself.
 */
#include "updater/updater_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/manifest_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"
#include "updater/updater_constants.h"

namespace {

const char kNews[] = "https://news.example/news/06292021/235646825.shtml";
// Only named: these runs start no client.
const char kPublisherKey[] = "publisher.pub.pem";

// A desktop that records what the window asks of it; its loop is the
// headless one.
class FakeDesktop : public platform::Desktop {
  public:
    // Counts draws and tracks closing on the desktop rather than in itself, so a test can still
    // read the results once the window object is gone.
    class Window : public platform::LayeredWindow {
      public:
        Window(FakeDesktop& desktop, platform::LayeredWindowEvents& events)
            : desktop_(desktop), events_(events) {}
        void present(const platform::MemoryPicture&) override { ++desktop_.presents; }
        // Also what the person's close does.
        void destroy() override {
            // The flag is set before the callback, so a destroy() called again from within
            // onDestroy(), or later by the other side, does nothing. The events object hears of
            // the closing once.
            if (!desktop_.destroyed) {
                desktop_.destroyed = true;
                events_.onDestroy();
            }
        }

      private:
        FakeDesktop& desktop_;
        platform::LayeredWindowEvents& events_;
    };

    platform::UiLoop& loop() override { return headless_->loop(); }
    platform::ScreenRect workArea() override { return {0, 0, 1024, 768}; }
    std::unique_ptr<platform::LayeredWindow> createLayeredWindow(
        const std::string& windowTitle, const platform::ScreenRect& where,
        platform::LayeredWindowEvents& events) override {
        title = windowTitle;
        placement = where;
        auto made = std::make_unique<Window>(*this, events);
        // A borrowed pointer: the caller owns the window, so this is valid only while that owner
        // keeps it.
        window = made.get();
        return made;
    }
    // Records caption and text as one string and returns at once, so a failure box never blocks
    // the loop. The icon is dropped.
    void showMessageBox(const std::string& caption, const std::string& text,
                        platform::MessageIcon) override {
        boxes.push_back(caption + ": " + text);
    }
    bool openUrl(const std::string& url) override {
        urls.push_back(url);
        return true;
    }

    std::string title;
    platform::ScreenRect placement{};
    Window* window = nullptr;
    int presents = 0;
    bool destroyed = false;
    std::vector<std::string> boxes;
    std::vector<std::string> urls;

  private:
    std::unique_ptr<platform::Desktop> headless_ = platform::createHeadlessDesktop();
};

// Each test gets its own update folder, runtime folder and desktop. Windows are locals of the
// tests, so they go before the desktop they refer to.
class UpdaterWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

    // Builds and creates a window on the given road. An empty host suits tests that only post
    // messages; those calling startUpdate() pass the scripted server's address.
    std::unique_ptr<UpdaterWindow> make(UpdaterWindow::Road road, const std::string& host = "",
                                        const std::string& startParam = "",
                                        const std::string& publisherKey = kPublisherKey) {
        // The separator is added because the context requires a folder that ends with one.
        UpdaterContext context{folder_.path() + "/", startParam, {}};
        context.settings.contentServerHost = host;
        context.settings.publisherKey = publisherKey;
        context.settings.newsPageUrl = kNews;
        auto window = std::make_unique<UpdaterWindow>(
            *desktop_, road, context, platform::acquireSingleInstance(kInstanceMutexName),
            [this](const std::string& text) { terminal_ += text; });
        EXPECT_TRUE(window->create());
        return window;
    }

    // Runs what was posted; the loop ends by the window or, failing that,
    // by a last task with code 99.
    int runPosted() {
        // Tasks run in the order posted, so this one comes after everything the test queued. Work
        // that another thread posts later would miss it, which is why tests waiting for a worker's
        // result call run() directly.
        desktop_->loop().post([this] { desktop_->loop().quit(99); });
        return desktop_->loop().run();
    }

    TempDir folder_;
    TempDir runtime_;
    std::unique_ptr<FakeDesktop> desktop_ = std::make_unique<FakeDesktop>();
    std::string terminal_;
};

TEST_F(UpdaterWindowTest, TheSplashIsCentredAndShowsTheLogo) {
    auto window = make(UpdaterWindow::Road::kSplash);
    EXPECT_EQ(desktop_->title, "岚烬");
    // Centred in the 1024 by 768 work area: (1024 - 520) / 2 = 252 across and (768 - 380) / 2 =
    // 194 down.
    EXPECT_EQ(desktop_->placement.x, 252);
    EXPECT_EQ(desktop_->placement.y, 194);
    EXPECT_EQ(desktop_->placement.width, 520);
    EXPECT_EQ(desktop_->placement.height, 380);
    EXPECT_EQ(desktop_->presents, 1);
}

TEST_F(UpdaterWindowTest, ProgressIsRedrawnFromTheFirstFileOn) {
    auto window = make(UpdaterWindow::Road::kSplash);
    window->post(UPDATE_MSG, kUpdatePercent, 40);
    // A different message number carrying an item code. Were it taken for an engine message, it
    // would count as the first file and cause a draw.
    window->post(UPDATE_MSG + 1, kUpdateItem, 65536 + 1);
    EXPECT_EQ(runPosted(), 99);
    EXPECT_EQ(desktop_->presents, 1) << "a percent before any file draws nothing";

    // The value packs two numbers: the total in the upper part, here 2, and the current file in
    // the low 16 bits, here 1.
    window->post(UPDATE_MSG, kUpdateItem, 2 * 65536 + 1);
    window->post(UPDATE_MSG, kUpdatePercent, 100);
    for (uintptr_t ignored : {kUpdateLoadingPicture, kUpdateTotalKB, kUpdatePresentKB}) {
        window->post(UPDATE_MSG, ignored, 5);
    }
    EXPECT_EQ(runPosted(), 99);
    // One draw from create(), one for the item and one for the percent; the three codes in the
    // loop add none.
    EXPECT_EQ(desktop_->presents, 3);
    // The first of two files done: the overall fill reaches half of 305.
    const platform::MemoryPicture& picture = window->splashForTesting()->picture();
    // Half of 305 is about 152, so from the bar's left edge at 113 an offset of 150 is filled and
    // 200 is not. The shift picks out one colour byte, bright in the fill and dark outside it.
    EXPECT_GT((picture.pixel(113 + 150, 184) >> 16) & 0xFF, 200u);
    EXPECT_LT((picture.pixel(113 + 200, 184) >> 16) & 0xFF, 60u);
}

TEST_F(UpdaterWindowTest, FailuresShowTheEngineTextAndTheNewsPageForManifestFailures) {
    struct Case {
        intptr_t stage;
        std::vector<std::string> urls;
        size_t boxes;
    };
    // Stage -1 shows nothing and does not end the run, 0 shows a box alone, and 1 and 2 also open
    // the news page.
    const Case cases[] = {{-1, {}, 0}, {0, {}, 1}, {1, {kNews}, 1}, {2, {kNews}, 1}};
    for (const Case& c : cases) {
        for (auto road : {UpdaterWindow::Road::kSplash, UpdaterWindow::Road::kTerminal}) {
            // A fresh desktop per case keeps boxes and pages from adding up. The previous window
            // went at the end of its iteration, so nothing still refers to the desktop replaced
            // here.
            desktop_ = std::make_unique<FakeDesktop>();
            auto window = make(road);
            window->post(UPDATE_MSG, kUpdateFailed, c.stage);
            // The splash stays for the person; without a screen the run ends.
            const bool ends = road == UpdaterWindow::Road::kTerminal && c.stage >= 0;
            EXPECT_EQ(runPosted(), ends ? 1 : 99) << c.stage;
            EXPECT_EQ(desktop_->urls, c.urls) << c.stage;
            ASSERT_EQ(desktop_->boxes.size(), c.boxes) << c.stage;
            if (c.boxes) {
                // The engine never ran, so its text is empty.
                EXPECT_EQ(desktop_->boxes[0], "错误: ");
            }
            EXPECT_FALSE(desktop_->destroyed);
        }
    }
}

TEST_F(UpdaterWindowTest, AnUpdateTooLargeForTheDiskNamesBothFiguresInTheMessageBox) {
    FileItem big;
    big.name = "big";
    big.file = "big.bin";
    big.version = 1;
    big.unzip = "raw";
    // The size is text in bytes: 12 * 1024 * 1024 is the 12.0 MiB expected in the message, against
    // the 4 MiB reported free below.
    big.size = std::to_string(12 * 1024 * 1024);
    ScriptedServer server(
        {ServerScript::reply(httpOk("<s3config><filever><version id=\"7\"/></filever></s3config>")),
         ServerScript::reply(httpOk(printManifest({big}, ManifestStyle::kPublished)))});
    auto window = make(UpdaterWindow::Road::kTerminal, server.hostPort());
    window->engineForTesting().setWritableSpaceForTesting(
        [](const std::string&) { return std::optional<uint64_t>(4 * 1024 * 1024); });
    window->startUpdate();
    EXPECT_EQ(desktop_->loop().run(), 1);
    const std::string line = "needs 12.0 MiB free on " + folder_.path() + ", 4.0 MiB available";
    EXPECT_EQ(desktop_->boxes, std::vector<std::string>{"错误: " + line});
    EXPECT_NE(terminal_.find(line + "; client not started"), std::string::npos) << terminal_;
    // One connection for the configuration and one for the manifest: the space check stopped the
    // run before the file was requested.
    EXPECT_EQ(server.connectionCount(), 2);
    EXPECT_FALSE(std::filesystem::exists(folder_.file("big.bin")));
}

TEST_F(UpdaterWindowTest, SuccessLetsTheNextUpdaterRunThenClosesWithCodeZero) {
    LogCapture log;
    auto window = make(UpdaterWindow::Road::kSplash, "", "ID=1,Key=2 pid=0");
    // The window holds the instance lock, so a second attempt comes back empty.
    EXPECT_FALSE(platform::acquireSingleInstance(kInstanceMutexName));
    window->post(UPDATE_MSG, kUpdateDone, 0);
    EXPECT_EQ(runPosted(), 0);
    EXPECT_TRUE(desktop_->destroyed);
    EXPECT_EQ(log.count("New Param: ID=1,Key=*** pid=0"), 1);
    // The window object is still alive here, so the lock was given up by the success handling and
    // not by its destructor.
    EXPECT_TRUE(platform::acquireSingleInstance(kInstanceMutexName));
}

TEST_F(UpdaterWindowTest, ThePersonClosingTheSplashEndsTheRun) {
    auto window = make(UpdaterWindow::Road::kSplash);
    // Closing from a task puts it on the loop ahead of the 99, as a person's click would be, and
    // the run ends with 0.
    desktop_->loop().post([this] { desktop_->window->destroy(); });
    EXPECT_EQ(runPosted(), 0);
    window->post(UPDATE_MSG, kUpdateDone, 0);
    EXPECT_EQ(runPosted(), 99) << "nothing is handled once the window has gone";
}

TEST_F(UpdaterWindowTest, WithoutAScreenARunThatCannotStartSaysSoAndFails) {
    struct Case {
        std::string reply;
        std::string said;
    };
    const Case cases[] = {
        {httpStatus(404, "Not Found"), "cannot fetch "},
        {httpOk("<s3config><notice/></s3config>"), "names no version"},
    };
    for (const Case& c : cases) {
        // The terminal text belongs to the fixture, so without this the second case could match
        // the first one's output.
        terminal_.clear();
        ScriptedServer server({ServerScript::reply(c.reply)});
        auto window = make(UpdaterWindow::Road::kTerminal, server.hostPort());
        window->startUpdate();
        EXPECT_EQ(desktop_->loop().run(), 1);
        EXPECT_NE(terminal_.find(c.said), std::string::npos) << terminal_;
        EXPECT_NE(terminal_.find(server.hostPort() + kChannelConfigPath), std::string::npos);
    }
}

TEST_F(UpdaterWindowTest, WithoutAPublisherKeyTheRunSaysSoAtStartAndGoesOn) {
    for (const std::string key : {"", kPublisherKey}) {
        LogCapture log;
        desktop_->boxes.clear();
        ScriptedServer server({ServerScript::reply(httpStatus(404, "Not Found"))});
        auto window = make(UpdaterWindow::Road::kSplash, server.hostPort(), "", key);
        window->startUpdate();
        const int said = key.empty() ? 1 : 0;
        // Builds a list of either one copy of the text or none, so the same count serves for the
        // boxes and the log.
        EXPECT_EQ(desktop_->boxes, std::vector<std::string>(
                                       said, "错误: 未配置发布者公钥，无法启动游戏，请联系客服"))
            << key;
        EXPECT_EQ(
            log.count("No publisher_key in settings.ini: the game client will not be started"),
            said)
            << key;
        EXPECT_TRUE(server.waitForConnections(1, 5000)) << "the update goes on";
        // The fetch fails on another thread, so this polls the log for up to 500 * 5 ms, about 2.5
        // seconds, before the loop is drained.
        for (int i = 0; i < 500 && log.count("Get config file err") == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(runPosted(), 99);
    }
}

TEST_F(UpdaterWindowTest, WithAScreenARunThatCannotStartLeavesTheSplash) {
    LogCapture log;
    ScriptedServer server({ServerScript::reply(httpStatus(404, "Not Found"))});
    auto window = make(UpdaterWindow::Road::kSplash, server.hostPort());
    window->startUpdate();
    ASSERT_TRUE(server.waitForConnections(1, 5000));
    for (int i = 0; i < 500 && log.count("Get config file err") == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(runPosted(), 99);
    EXPECT_FALSE(desktop_->destroyed);
    // On the splash road the terminal writer stays unused, even for a failure.
    EXPECT_EQ(terminal_, "");
    EXPECT_EQ(log.count("Get config file err"), 1);
}

}  // namespace
