/*
 * Drives the real main window and CDownloadController through clicks, posted engine messages and
 * fired timers, over fakes that stand in for the disk, the folder chooser and program starts. A
 * test calls start(), which builds the window and drops the events of its creation, and often
 * startDownload(), which brings it to the downloading state. From there engineSays() plays the
 * engine and desktop.fire() plays the clock. What happened is then read from three places: the
 * window's own state and texts, the events list, and the SystemLog that the fakes share by
 * reference.
 */
#include "launcher/download/download_controller.h"

#include <gtest/gtest.h>

#include "engine/update_messages.h"
#include "launcher/download/server_version.h"
#include "launcher/stats/statistics_timers.h"
#include "launcher/testing/fake_skin_desktop.h"
#include "launcher/testing/memory_settings.h"
#include "launcher/ui/install_folder_box.h"
#include "launcher/ui/main_window_layout.h"
#include "launcher/ui/placeholder_pictures.h"
#include "platform/files.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"

namespace {

const char kConfig[] = "<s3config><filever><version id=\"7\"/></filever></s3config>";
constexpr uint64_t kGiB = 1024ull * 1024 * 1024;
// Expected both when a download is refused before it starts and when a running one is paused
// because the disk filled.
constexpr char kDiskFull[] = "磁盘空间不足，请预留足够的空间！";

// What the system would have done: programs started, folders chosen.
struct SystemLog {
    // One answer for whatever folder is asked about. Empty stands for a disk that can't be
    // measured.
    std::optional<uint64_t> freeBytes = 100 * kGiB;
    std::vector<std::string> gamesStarted;
    std::vector<std::string> installersStarted;
    // False makes the start of the game fail, which sends the start button on to the installer.
    bool gameStarts = false;
    // In KB per second, 0 for no limit.
    uint32_t speedLimitKB = 200;
    // Empty plays a person who cancels the chooser.
    std::optional<std::string> chosenFolder;
    std::vector<std::string> chooserTitles;
    std::string fieldText;
    bool fieldShown = false;
    // Keeps each call in order, so a test can tell "switched off once" ({false}) from "left alone"
    // (empty).
    std::vector<bool> autoRunSettings;
};

// The window side owns the field through a unique_ptr, so the fake keeps nothing itself and writes
// to the log, where the test can still look.
class FakeField : public platform::TextFieldWindow {
  public:
    explicit FakeField(SystemLog& log) : log_(log) {}
    void setText(const std::string& text) override { log_.fieldText = text; }
    void moveTo(int, int) override {}
    void show() override { log_.fieldShown = true; }
    void hide() override { log_.fieldShown = false; }

  private:
    SystemLog& log_;
};

class AutoRunRecorder : public ExitPrompt {
  public:
    explicit AutoRunRecorder(SystemLog& log) : log_(log) {}
    void show() override {}
    bool trayShown() const override { return true; }
    void setAutoRun(bool on) override { log_.autoRunSettings.push_back(on); }

  private:
    SystemLog& log_;
};

class FakeWidgets : public platform::FolderWidgets {
  public:
    explicit FakeWidgets(SystemLog& log) : log_(log) {}
    std::unique_ptr<platform::TextFieldWindow> createTextFieldWindow(platform::SkinWindow&,
                                                                     const platform::ScreenRect&,
                                                                     int, int) override {
        return std::make_unique<FakeField>(log_);
    }
    std::optional<std::string> chooseFolder(const std::string& title) override {
        // Noted before the answer, so a cancelled chooser counts as shown too.
        log_.chooserTitles.push_back(title);
        return log_.chosenFolder;
    }

  private:
    SystemLog& log_;
};

// The download's real parts over a system that only writes down.
class DownloadParts : public MainWindowParts {
  public:
    // defaultFolder: what the system offers when no folder is stored.
    DownloadParts(SystemLog& log, std::string defaultFolder)
        : log_(log), widgets_(log), defaultFolder_(std::move(defaultFolder)) {}

    // Null here and in createSettingsDialog gives a main window without these two parts.
    std::unique_ptr<CompanionWindow> createPageWindow(CVelaLauncherDlg&) override {
        return nullptr;
    }
    std::unique_ptr<InstallPathBox> createInstallPathBox(CVelaLauncherDlg& window) override {
        // The lambda reads log_.freeBytes at each call, so a test can change the free space after
        // start(). It holds this, so the parts must outlive the window.
        return CInstallPathDlg::create(
            window,
            {widgets_, [this](const std::string&) { return log_.freeBytes; }, defaultFolder_});
    }
    std::unique_ptr<ExitPrompt> createExitPrompt(CVelaLauncherDlg&) override {
        return std::make_unique<AutoRunRecorder>(log_);
    }
    std::unique_ptr<SettingsDialog> createSettingsDialog(CVelaLauncherDlg&) override {
        return nullptr;
    }
    std::unique_ptr<DownloadController> createDownloadController(
        CVelaLauncherDlg& window) override {
        // The services go in by position: free disk space, start the game, start the installer,
        // speed limit. The installer start always reports success, while the game's answer is the
        // test's choice.
        auto made = std::make_unique<CDownloadController>(
            window, DownloadServices{[this](const std::string&) { return log_.freeBytes; },
                                     [this](const std::string& path) {
                                         log_.gamesStarted.push_back(path);
                                         return log_.gameStarts;
                                     },
                                     [this](const std::string& stored) {
                                         log_.installersStarted.push_back(stored);
                                         return true;
                                     },
                                     [this] { return log_.speedLimitKB; }});
        controller = made.get();
        return made;
    }
    std::unique_ptr<StatisticsTimers> createStatisticsTimers(CVelaLauncherDlg& window) override {
        // A fixed name, so that the reported value can be compared on whatever system runs the
        // tests.
        return std::make_unique<CStatisticsTimers>(window, [] { return std::string("Debian 12"); });
    }

    CDownloadController* controller = nullptr;

  private:
    SystemLog& log_;
    FakeWidgets widgets_;
    std::string defaultFolder_;
};

class DownloadTest : public ::testing::Test {
  protected:
    DownloadTest() : edition(deployment, settings) {}

    // The usual start, with the fixture's own server answering the version request.
    void start() { start(server); }

    // Takes the server as an argument because a second window in one test needs a fresh script:
    // the fixture's server has its second connection reserved for the engine.
    void start(const ScriptedServer& versionServer) {
        window = std::make_unique<CVelaLauncherDlg>(
            MainWindowContext{desktop, edition, images,
                              [this](const std::string& id, const std::string& value) {
                                  // Written as "id=value", or as the bare id when the value is
                                  // empty: "completeRes_pause", but "completeRes_otherOS=Debian
                                  // 12".
                                  events.push_back(id + (value.empty() ? "" : "=" + value));
                              },
                              versionServer.hostPort()},
            parts);
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(window->create());
        // Events sent while the window was being created are dropped, so tests can compare the
        // whole list with what they caused themselves.
        events.clear();
    }

    // Posting only queues the message. The handler runs inside runPending, so its effects can be
    // checked as soon as click returns.
    void click(int32_t id) {
        window->post(SKIN_CLICK_MSG, id, 0);
        desktop.fakeLoop().runPending();
    }

    // Download now with everything in order. The engine waits for its
    // manifest, which never comes, so it posts nothing while these tests
    // play its part.
    void startDownload() {
        // The agreement has to be ticked first, or the download button answers with a refusal.
        click(kAgreementCheckBox);
        click(kDownloadButton);
        events.clear();
        desktop.messageBoxes.clear();
    }

    // The value depends on the code: a count in KB for the total and present messages, the stage
    // for kUpdateFailed, 0 for kUpdateDone.
    void engineSays(uintptr_t code, intptr_t value) {
        window->post(UPDATE_MSG, code, value);
        desktop.fakeLoop().runPending();
    }

    std::string text(int32_t id) {
        for (const SkinText& shown : window->skin().texts()) {
            if (shown.id == id) {
                return shown.text;
            }
        }
        // Differs from "", so a text that is missing can be told from one that is shown empty.
        return "(none)";
    }

    // Each box as "caption: text", which lets one comparison check the number, order and wording
    // of all boxes.
    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        for (const auto& box : desktop.messageBoxes) {
            texts.push_back(box.caption + ": " + box.text);
        }
        return texts;
    }

    // Declared before everything that uses its path, so the folder is still there while the window
    // is destroyed.
    TempDir home;
    // The engine's manifest request waits until the test stops the engine,
    // so the engine's thread posts nothing while the test runs the loop.
    ScriptedServer server{
        {ServerScript::reply(httpOk(kConfig)), ServerScript().readRequest().holdOpen()}};
    DeploymentSettings deployment;
    MemorySettings settings;
    // Is constructed from deployment and settings, so it has to stay below them.
    CVelaOrbis edition;
    SkinImages images{&placeholderPicture};
    FakeSkinDesktop desktop;
    SystemLog system;
    // Refers to system and builds its default folder from home, so both must come first.
    DownloadParts parts{system, home.path() + "/Games/"};
    std::vector<std::string> events;
    // Declared last and so destroyed first, while the log, the parts and the settings that its own
    // parts refer to still exist.
    std::unique_ptr<CVelaLauncherDlg> window;
};

TEST_F(DownloadTest, OffersGamesInTheHomeFolderWithItsFreeSpace) {
    // 1610612736 / 1073741824 = 1.5, shown with two decimals as "1.50GB".
    system.freeBytes = 1610612736;
    start();
    // The client's sub-folder "velaorbis/vela/" is added to the offered "/Games/".
    EXPECT_EQ(window->installDir, home.path() + "/Games/velaorbis/vela/");
    EXPECT_EQ(system.fieldText, home.path() + "/Games/velaorbis/vela/");
    EXPECT_TRUE(system.fieldShown);
    EXPECT_EQ(text(177), "当前磁盘空间:");
    EXPECT_EQ(text(178), "1.50GB");
}

TEST_F(DownloadTest, BrowsingChangesTheFolderAndItsFreeSpaceOnce) {
    start();
    // Set after start(), so only the click can bring in the new folder and the new disk answer.
    system.chosenFolder = home.path() + "/other";
    system.freeBytes = std::nullopt;
    click(kBrowseButton);
    EXPECT_EQ(system.chooserTitles, std::vector<std::string>{"安装目录选取"});
    EXPECT_EQ(window->installDir, home.path() + "/other/velaorbis/vela/");
    // The event carries the folder as it was picked, without the client's sub-folder.
    EXPECT_EQ(events, std::vector<std::string>{"completeRes_modifyPath=" + home.path() + "/other"});
    // The figure for an unknown size: an all-ones 64-bit count is about 2^64 bytes, and 2^64 /
    // 2^30 = 17179869184.
    EXPECT_EQ(text(178), "17179869184.00GB");
    // Browsing must replace the label and the figure. Were they added again, text() would still
    // find the first pair, so the entries are counted.
    size_t freeTexts = 0;
    for (const SkinText& shown : window->skin().texts()) {
        freeTexts += shown.id == 177 || shown.id == 178;
    }
    EXPECT_EQ(freeTexts, 2u);

    // A cancelled chooser must leave the folder as it is and report nothing.
    system.chosenFolder.reset();
    events.clear();
    click(kBrowseButton);
    EXPECT_EQ(window->installDir, home.path() + "/other/velaorbis/vela/");
    EXPECT_TRUE(events.empty());
}

// The refusal comes before anything changes: the old folder stays and no event is sent.
TEST_F(DownloadTest, AFolderPastThePathLimitIsRefusedInTheBox) {
    start();
    system.chosenFolder = home.path() + "/" + std::string(33000, 'd');
    click(kBrowseButton);
    EXPECT_EQ(messages(), std::vector<std::string>{"提示: 安装目录路径过长，请选择较短的目录！"});
    EXPECT_EQ(window->installDir, home.path() + "/Games/velaorbis/vela/");
    EXPECT_TRUE(events.empty());
}

TEST_F(DownloadTest, ALongChineseFolderIsFoundInstalledAfterARestart) {
    // 120 characters, 360 bytes, in folders short enough for the file system.
    const std::string forty =
        "岚烬之灯长夜守望者的归途岚烬之灯长夜守望者的归途岚烬之灯长夜守望者的归途岚烬之灯";
    system.chosenFolder = home.path() + "/" + forty + "/" + forty + "/" + forty;
    start();
    click(kBrowseButton);
    // Starting the download is what stores the chosen folder in the settings, where the second
    // window finds it.
    startDownload();
    // home.write takes a path relative to home, so the home path and its slash are cut off. The
    // manifest stands for the installed client that the restart looks for.
    home.write(window->installDir.substr(home.path().size() + 1) + kFullClientManifest, "record");
    engineSays(kUpdateDone, 0);
    // Ends the first window before the second is made. Assigning over it in start() would have
    // both alive on the same desktop for a moment.
    window.reset();

    // One answer is enough: a window that finds its client complete has only the version to ask
    // for.
    ScriptedServer restartServer{{ServerScript::reply(httpOk(kConfig))}};
    start(restartServer);
    EXPECT_EQ(window->uiState(), kStateComplete);
    // Shows that the long path came back from the settings whole, with no character cut.
    EXPECT_EQ(window->installDir, *system.chosenFolder + "/velaorbis/vela/");
}

// One state of the window that must be refused. The name only labels a failed check.
struct RefusalRow {
    const char* name;
    bool emptyFolder;
    uint64_t freeBytes;
    bool agreed;
    bool version;
    const char* message;
};

TEST_F(DownloadTest, DownloadNowChecksFolderDiskAgreementAndVersionInThatOrder) {
    // Each row mends what the row before was refused for and leaves the later checks failing, so
    // the message shows which check came first. The two sizes are one byte apart: 3006477055 is
    // refused, 3006477056 passes.
    const RefusalRow rows[] = {
        {"no folder", true, 0, false, false, "请选择安装目录!"},
        {"disk too small", false, 3006477055ull, false, false, kDiskFull},
        {"not agreed", false, 3006477056ull, false, false,
         "请阅读并同意《隐私政策》《游戏管理协议》"},
        {"no version", false, 3006477056ull, true, false,
         "网络连接错误，请恢复网络后重新启动下载器！"},
    };
    start();
    for (const RefusalRow& row : rows) {
        // Every row sets all four conditions afresh, so one window serves them all and no row
        // leans on the one before.
        window->installDir = row.emptyFolder ? "" : home.path() + "/Games/velaorbis/vela/";
        system.freeBytes = row.freeBytes;
        window->agreementChecked = row.agreed;
        window->versionUrlBase = row.version ? "x" : "";
        desktop.messageBoxes.clear();
        click(kDownloadButton);
        EXPECT_EQ(messages(), std::vector<std::string>{std::string("提示: ") + row.message})
            << row.name;
        // A refusal must leave the window ready for another try and send no event.
        EXPECT_EQ(window->uiState(), kStateReady) << row.name;
        EXPECT_TRUE(events.empty()) << row.name;
    }
}

TEST_F(DownloadTest, DownloadNowMakesTheFolderStoresItAndStarts) {
    start();
    click(kAgreementCheckBox);
    click(kDownloadButton);
    // The engine is still waiting for its manifest. Stopping it here means its thread does nothing
    // more while the results are read.
    window->engine().stop();
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(events, std::vector<std::string>{"completeRes_download"});
    EXPECT_EQ(window->uiState(), kStateDownloading);
    // Nothing in the test makes this folder, so the click must have.
    EXPECT_TRUE(platform::isDirectory(window->installDir));
    EXPECT_EQ(settings.texts["resdir_orbis"], home.path() + "/Games/velaorbis/vela/");
    EXPECT_FALSE(system.fieldShown);
    // The progress report comes once, while the speed report repeats every 180000 ms, which is
    // three minutes.
    EXPECT_EQ(desktop.timers.at(TIMER_PROGRESS_EVENT).kind, platform::LoopTimers::Kind::kOnce);
    EXPECT_EQ(desktop.timers.at(TIMER_SPEED_EVENT).periodMs, 180000);

    // No byte has arrived yet, so the progress falls in the lowest class.
    desktop.fire(TIMER_PROGRESS_EVENT);
    EXPECT_EQ(events.back(), "completeRes_lessThan25");
}

TEST_F(DownloadTest, ProgressFollowsTheEngineAndOnlyItsFirstPresentCount) {
    start();
    startDownload();
    // The engine counts in KB: 3 * 1024 * 1024 KB are 3 GiB.
    engineSays(kUpdateTotalKB, 3 * 1024 * 1024);
    EXPECT_EQ(window->totalBytes, 3 * kGiB);
    SkinImage* fill = window->skin().findImage(kProgressFillImage);
    EXPECT_TRUE(fill->visible);
    // With nothing done the fill has no width, although it is already visible.
    EXPECT_EQ(fill->rect.right, fill->rect.left);
    EXPECT_NE(window->skin().findImage(kArrowBaseImage), nullptr);
    EXPECT_NE(window->skin().findImage(kArrowImage), nullptr);

    // Only the first count says what was on the disk before this run. If the second were taken
    // too, 2 of 3 GiB would show 66% below.
    engineSays(kUpdatePresentKB, 1024 * 1024);
    engineSays(kUpdatePresentKB, 2 * 1024 * 1024);
    EXPECT_EQ(window->doneBeforeBytes, kGiB);
    desktop.fire(TIMER_REFRESH);
    EXPECT_EQ(text(kPercentText), "33%");
    // The edge is the fill's left side plus a third of the picture's width, cut to whole pixels.
    EXPECT_EQ(fill->rect.right, 43 + 220);
    EXPECT_EQ(text(kSpeedText), "0KB/S");
    // 1 GiB of 3 GiB in MB. With no speed there is no estimate, so the time is shown as zero.
    EXPECT_EQ(text(kSizesText), "1024MB/3072MB 剩余时间 0:0:0");
}

TEST_F(DownloadTest, PauseHoldsEveryTransferAndContinueChecksTheFolder) {
    start();
    startDownload();
    engineSays(kUpdateTotalKB, 1024);
    click(kPauseButton);
    EXPECT_EQ(window->uiState(), kStatePaused);
    EXPECT_TRUE(window->engine().transfers().paused());
    EXPECT_EQ(events, std::vector<std::string>{"completeRes_pause"});
    // The pause has a timer of its own, which reports how far the download had come.
    desktop.fire(TIMER_PAUSE_EVENT);
    EXPECT_EQ(events.back(), "completeRes_pauseLessThan25");
    desktop.fire(TIMER_REFRESH);
    EXPECT_EQ(text(kSpeedText), "0KB/S");

    // Takes away the folder behind the launcher's back. Continue must then refuse and keep the
    // transfers held, or they would write into a folder that is gone.
    platform::removeTree(window->installDir);
    click(kContinueButton);
    EXPECT_EQ(messages(), std::vector<std::string>{"提示: 文件夹不存在或已被移除，请您重新下载！"});
    EXPECT_EQ(window->uiState(), kStatePaused);
    EXPECT_TRUE(window->engine().transfers().paused());

    // With the folder back, the same click goes through, so the refusal left nothing behind that
    // blocks a later try.
    platform::createDirectory(home.path() + "/Games/velaorbis/vela");
    click(kContinueButton);
    EXPECT_EQ(window->uiState(), kStateDownloading);
    EXPECT_FALSE(window->engine().transfers().paused());
    // Continuing has the progress report waiting again.
    EXPECT_EQ(desktop.timers.count(TIMER_PROGRESS_EVENT), 1u);
}

TEST_F(DownloadTest, AFullDiskPausesOnceAndSaysSoOnce) {
    start();
    startDownload();
    engineSays(kUpdateTotalKB, 1024);
    // Lowered only now, because the check before the download would have refused to start.
    system.freeBytes = 1024;
    desktop.fire(TIMER_REFRESH);
    // The second refresh sees the same full disk but must not add another box or another pause
    // event.
    desktop.fire(TIMER_REFRESH);
    EXPECT_EQ(window->uiState(), kStatePaused);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string("提示: ") + kDiskFull});
    EXPECT_EQ(events, std::vector<std::string>{"completeRes_pause"});
    click(kContinueButton);
    EXPECT_EQ(messages().size(), 2u) << "continue checks the disk too";
    EXPECT_EQ(window->uiState(), kStatePaused);
}

TEST_F(DownloadTest, AFailedRunStandsStillWithItsCauseAndContinueRunsTheEngineAgain) {
    start();
    startDownload();
    // The version and the manifest request make two connections. Waiting for both ensures that a
    // third one can only come from the run that continue starts.
    ASSERT_TRUE(server.waitForConnections(2, 5000));
    engineSays(kUpdateTotalKB, 2048);
    engineSays(kUpdatePresentKB, 1024);
    // This stage alone decides the text, as an unsigned version is a signature failure whatever
    // the fetch reported.
    engineSays(kUpdateFailed, kMetadataUnsigned);
    desktop.fire(TIMER_REFRESH);
    EXPECT_EQ(window->uiState(), kStatePaused);
    EXPECT_EQ(text(kSpeedText), "版本文件校验失败，请稍后继续下载");
    // The sizes stay as they were when the run failed: 1024 of 2048 KB.
    EXPECT_EQ(text(kSizesText), "1MB/2MB 剩余时间 0:0:0");
    EXPECT_TRUE(events.empty()) << "neither a pause nor a completion";
    EXPECT_TRUE(messages().empty());

    click(kContinueButton);
    EXPECT_TRUE(server.waitForConnections(3, 5000)) << "the manifest is asked for again";
    EXPECT_EQ(window->uiState(), kStateDownloading);
    EXPECT_FALSE(window->engine().transfers().paused());
    // A new run may count its first present message again, so 1536 KB replaces the 1024 KB of the
    // failed run.
    engineSays(kUpdatePresentKB, 1536);
    EXPECT_EQ(window->doneBeforeBytes, 1536u * 1024) << "the new run counts what is present";
    desktop.fire(TIMER_REFRESH);
    // The cause has given way to the ordinary speed text.
    EXPECT_EQ(text(kSpeedText), "0KB/S");
}

TEST_F(DownloadTest, AFailureBeforeTheSizeIsKnownIsShownToo) {
    start();
    startDownload();
    // No total was announced, so the cause must be shown without any size to go with it.
    engineSays(kUpdateFailed, kDiskTooSmall);
    desktop.fire(TIMER_REFRESH);
    EXPECT_EQ(window->uiState(), kStatePaused);
    EXPECT_EQ(text(kSpeedText), "磁盘空间不足，请清理磁盘后继续下载");

    click(kContinueButton);
    desktop.fire(TIMER_REFRESH);
    EXPECT_EQ(window->uiState(), kStateDownloading);
    // Still no total, so the line is emptied of the old cause and shows no speed yet.
    EXPECT_EQ(text(kSpeedText), "");
}

TEST_F(DownloadTest, CompletionStartsTheInstallerOnceAndMinimises) {
    start();
    startDownload();
    engineSays(kUpdateTotalKB, 1024);
    engineSays(kUpdateDone, 0);
    EXPECT_EQ(window->uiState(), kStateComplete);
    EXPECT_EQ(events, std::vector<std::string>{"completeRes_downloadComplete"});
    EXPECT_EQ(settings.texts["downloadstate_orbismini"], "1");
    // The installer is given the stored folder unchanged, sub-folder and final slash included.
    EXPECT_EQ(system.installersStarted,
              std::vector<std::string>{home.path() + "/Games/velaorbis/vela/"});
    EXPECT_TRUE(desktop.window->minimized);
    EXPECT_EQ(system.autoRunSettings, std::vector<bool>{false});
    // The repeating speed report ends with the download. A single last one follows on its own
    // timer.
    EXPECT_EQ(desktop.timers.count(TIMER_SPEED_EVENT), 0u);
    desktop.fire(TIMER_FINAL_SPEED_EVENT);
    EXPECT_EQ(events.back(), "completeRes_SpdLessThan100k");
    desktop.fire(TIMER_REFRESH);
    // No present count was ever sent, so the 100% comes from the completion itself.
    EXPECT_EQ(text(kPercentText), "100%");
    EXPECT_EQ(text(kInstalledText), "安装成功");
}

TEST_F(DownloadTest, StartGameRunsTheInstalledGameElseTheInstallerThenEnds) {
    // Stored before start(), because the window takes its folder from the settings while it is
    // created.
    settings.texts["resdir_orbis"] = "/games/velaorbis/vela/";
    start();
    // Sets the state directly, which spares the test a whole download.
    window->setUiState(kStateComplete);
    click(kStartGameButton);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"提示: 请阅读并同意《隐私政策》《游戏管理协议》"});
    EXPECT_TRUE(system.gamesStarted.empty());

    click(kAgreementCheckBox);
    click(kStartGameButton);
    // The game lies beside the client's folder: the last part "vela/" gives way to "launcher/".
    EXPECT_EQ(system.gamesStarted,
              std::vector<std::string>{"/games/velaorbis/launcher/Ashen_Vigil.exe"});
    // gameStarts is false, so after the failed start the installer is tried, with the stored
    // folder.
    EXPECT_EQ(system.installersStarted, std::vector<std::string>{"/games/velaorbis/vela/"});
    EXPECT_TRUE(system.autoRunSettings.empty()) << "auto-run stays as the person set it";
    EXPECT_EQ(events, std::vector<std::string>{"completeRes_ESC"});
    EXPECT_TRUE(desktop.window->destroyed);
}

TEST_F(DownloadTest, AStartedGameLeavesTheInstallerAlone) {
    settings.texts["resdir_orbis"] = "/games/velaorbis/vela/";
    system.gameStarts = true;
    start();
    window->setUiState(kStateComplete);
    click(kAgreementCheckBox);
    click(kStartGameButton);
    EXPECT_EQ(system.gamesStarted.size(), 1u);
    EXPECT_TRUE(system.installersStarted.empty());
}

TEST_F(DownloadTest, TheSpeedLimitGoesToEveryTransferAndIsReportedUnlessNone) {
    start();
    startDownload();
    system.speedLimitKB = 300;
    window->post(CONTROL_MSG, kControlApplySpeedLimit, 0);
    desktop.fakeLoop().runPending();
    // The setting is in KB and the transfers count bytes: 300 * 1024 = 307200.
    EXPECT_EQ(window->engine().transfers().limit(), 300u * 1024);
    EXPECT_EQ(events, std::vector<std::string>{"completeRes_downloadSpd"});

    system.speedLimitKB = 0;
    window->post(CONTROL_MSG, kControlApplySpeedLimit, 0);
    desktop.fakeLoop().runPending();
    // 0 lifts the limit. The event count stays at 1, as only a real limit is reported.
    EXPECT_EQ(window->engine().transfers().limit(), 0u);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(DownloadTest, TheSystemClassIsReportedOnceAfterStart) {
    start();
    desktop.fire(TIMER_OS_EVENT);
    EXPECT_EQ(events, std::vector<std::string>{"completeRes_otherOS=Debian 12"});
    // The timer is gone after it fired, so the report can't repeat.
    EXPECT_EQ(desktop.timers.count(TIMER_OS_EVENT), 0u);
}

TEST_F(DownloadTest, APausedDownloadSkipsItsSpeedSlot) {
    start();
    startDownload();
    // Nothing has been transferred, so the speed falls in the class below 100k.
    desktop.fire(TIMER_SPEED_EVENT);
    EXPECT_EQ(events, std::vector<std::string>{"completeRes_SpdLessThan100k"});
    click(kPauseButton);
    // Drops the pause's own event, so anything left afterwards would come from the speed timer.
    events.clear();
    desktop.fire(TIMER_SPEED_EVENT);
    EXPECT_TRUE(events.empty());
}

}  // namespace
