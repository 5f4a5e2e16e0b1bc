/*
 * Runs the real main window on a fake desktop against a scripted server and checks what the user
 * would see. The fixture's start() builds and creates the window, click() feeds it pointer events
 * and drains the loop, and the fake parts write what they are asked to do into one shared Recorder
 * or into flags the test reads. Skin checks compare single pixels with the colour of the picture
 * expected there. Each window is a local of its test, so it goes before the fixture members its
 * parts refer to. The last two tests check the placement arithmetic alone, with no window.
 */
#include "launcher/ui/main_window.h"

#include <gtest/gtest.h>

#include "engine/update_messages.h"
#include "launcher/testing/fake_skin_desktop.h"
#include "launcher/testing/memory_settings.h"
#include "launcher/ui/main_window_geometry.h"
#include "launcher/ui/placeholder_pictures.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"

namespace {

using Kind = platform::PointerEvent::Kind;

// The version id given here comes back as the last segment of versionUrlBase in the start test, so
// the two must change together.
const char kConfig[] = "<s3config><filever><version id=\"20250714\"/></filever></s3config>";

// Outlives the parts, which keep a reference to it, so a test can still read the record after the
// window has destroyed itself.
struct Recorder {
    // One entry per reported event, in order: the bare id when its value is empty, otherwise
    // id=value.
    std::vector<std::string> events;
    std::vector<int32_t> bigButtons;
    std::vector<uintptr_t> updateCodes;
    int settingsRuns = 0;
    int settingsMade = 0;
    int exitPromptShown = 0;
    // An input rather than a record: the fake prompt returns it at each call, so a test can take
    // the tray away by clearing it.
    bool trayShown = true;
};

// Serves as page window and as install-path box, since InstallPathBox is itself a CompanionWindow.
// It writes through references to flags held by RecordingParts, because the main window owns the
// companion and the test could not reach its fields.
class RecordingCompanion : public InstallPathBox {
  public:
    explicit RecordingCompanion(bool& visible, platform::ScreenRect& at)
        : visible_(visible), at_(at) {}
    void show() override { visible_ = true; }
    void hide() override { visible_ = false; }
    void moveTo(int32_t x, int32_t y) override {
        at_.x = x;
        at_.y = y;
    }
    // Passes the stored folder through, even an empty one, so the fake adds no default of its own
    // and a test can expect the stored text unchanged.
    std::string initialFolder(const std::string& stored) override { return stored; }
    void setInstallFolder(const std::string&) override {}
    void browse() override {}

  private:
    bool& visible_;
    platform::ScreenRect& at_;
};

// Must outlive the window it is given to: the companions it makes point into its visibility and
// position fields. Windows started one after another in a test share those fields, so a value left
// by one is still there when the next starts.
class RecordingParts : public MainWindowParts {
  public:
    explicit RecordingParts(Recorder& recorder) : recorder_(recorder) {}

    std::unique_ptr<CompanionWindow> createPageWindow(CVelaLauncherDlg&) override {
        return std::make_unique<RecordingCompanion>(pageVisible, pageAt);
    }
    std::unique_ptr<InstallPathBox> createInstallPathBox(CVelaLauncherDlg&) override {
        return std::make_unique<RecordingCompanion>(boxVisible, boxAt);
    }
    std::unique_ptr<ExitPrompt> createExitPrompt(CVelaLauncherDlg&) override {
        struct Prompt : ExitPrompt {
            explicit Prompt(Recorder& r) : recorder(r) {}
            void show() override { ++recorder.exitPromptShown; }
            bool trayShown() const override { return recorder.trayShown; }
            void setAutoRun(bool) override {}
            Recorder& recorder;
        };
        return std::make_unique<Prompt>(recorder_);
    }
    std::unique_ptr<SettingsDialog> createSettingsDialog(CVelaLauncherDlg&) override {
        struct Dialog : SettingsDialog {
            explicit Dialog(Recorder& r) : recorder(r) {}
            void runModal() override { ++recorder.settingsRuns; }
            Recorder& recorder;
        };
        // Counted apart from the runs, so a test can tell a dialog that is kept from one made
        // anew: two clicks on the settings button must give one made and two runs.
        ++recorder_.settingsMade;
        return std::make_unique<Dialog>(recorder_);
    }
    std::unique_ptr<DownloadController> createDownloadController(CVelaLauncherDlg&) override {
        struct Controller : DownloadController {
            explicit Controller(Recorder& r) : recorder(r) {}
            void onBigButton(int32_t id) override { recorder.bigButtons.push_back(id); }
            void onUpdateMessage(uintptr_t code, intptr_t) override {
                recorder.updateCodes.push_back(code);
            }
            void refreshProgress() override {}
            void applySpeedLimit() override {}
            Recorder& recorder;
        };
        return std::make_unique<Controller>(recorder_);
    }
    std::unique_ptr<StatisticsTimers> createStatisticsTimers(CVelaLauncherDlg&) override {
        // A part may be absent, so the tests built on this factory also show that the window
        // starts, runs and closes without statistics timers.
        return nullptr;
    }

    bool pageVisible = false;
    bool boxVisible = false;
    platform::ScreenRect pageAt{};
    platform::ScreenRect boxAt{};

  private:
    Recorder& recorder_;
};

class MainWindowTest : public ::testing::Test {
  protected:
    MainWindowTest() {
        // The .test domain is reserved for testing, so neither name can belong to a real site.
        deployment.partnerLoginHost = "login.partner.test";
        deployment.officialSiteHost = "www.example.test";
    }

    // Makes the window of the given edition against the scripted server.
    std::unique_ptr<CVelaLauncherDlg> start(CChannelBase& edition) {
        auto window = std::make_unique<CVelaLauncherDlg>(
            MainWindowContext{desktop, edition, images,
                              [this](const std::string& id, const std::string& value) {
                                  // Joins id and value into one string so that a test can compare
                                  // the whole sequence at once: ("a", "") is kept as "a" and ("a",
                                  // "b") as "a=b".
                                  recorder.events.push_back(id +
                                                            (value.empty() ? "" : "=" + value));
                              },
                              server.hostPort()},
            parts);
        // Kept in a field instead of asserted here, because a gtest ASSERT needs a function that
        // returns void. A test that depends on the window having been created checks the field
        // itself.
        created = window->create();
        return window;
    }

    // Takes window coordinates and adds the window's present position for the screen ones: with
    // the window at (439, 203), a click on (949, 75) is sent as screen point (1388, 278). The
    // pending loop work is run at the end so that handlers which were posted rather than called
    // directly have finished before the test looks.
    void click(CVelaLauncherDlg& window, int x, int y) {
        const platform::ScreenRect at = desktop.window->at;
        window.onPointer({Kind::kMove, x, y, at.x + x, at.y + y});
        window.onPointer({Kind::kPress, x, y, at.x + x, at.y + y});
        window.onPointer({Kind::kRelease, x, y, at.x + x, at.y + y});
        desktop.fakeLoop().runPending();
    }

    // Reads the composed skin, so the result tells which element ended up on top at that point.
    uint32_t pixel(CVelaLauncherDlg& window, int x, int y) {
        return window.skin().picture()->pixel(x, y);
    }

    // Draws the picture into a single pixel and reads it back, so the tests need not repeat the
    // formula that gives each id its colour. The id must be one that has a size, since the picture
    // is used without a null check.
    static uint32_t colourOf(int32_t picture) {
        auto made = placeholderPicture(picture);
        auto canvas = platform::createMemoryPicture(1, 1);
        canvas->draw(*made, 0, 0, 1, 1);
        return canvas->pixel(0, 0);
    }

    ScriptedServer server{{ServerScript::reply(httpOk(kConfig))}};
    DeploymentSettings deployment;
    MemorySettings settings;
    SkinImages images{&placeholderPicture};
    FakeSkinDesktop desktop;
    Recorder recorder;
    // Declared after recorder, whose reference it takes and hands on to the prompt, dialog and
    // controller it makes.
    RecordingParts parts{recorder};
    bool created = false;
};

TEST_F(MainWindowTest, StartsReadyAtItsPlaceWithTheServerVersion) {
    CVelaOrbis edition(deployment, settings);
    auto window = start(edition);
    ASSERT_TRUE(created);

    EXPECT_EQ(desktop.windowTitle, "Orbis岚烬下载器");
    // With a work area of 1920 by 1040 this gives x = 469 - 30 = 439 and y = 407 / 2 = 203:
    // centred vertically, 30 pixels left of the centre horizontally.
    EXPECT_EQ(desktop.window->at.x, (1920 - 982) / 2 - 30);
    EXPECT_EQ(desktop.window->at.y, (1040 - 633) / 2);
    EXPECT_TRUE(desktop.window->visible);
    EXPECT_TRUE(desktop.window->hasIcon);
    EXPECT_EQ(window->uiState(), kStateReady);
    EXPECT_EQ(window->versionUrlBase, server.hostPort() + "/vela/velafullclientorbis/20250714");
    EXPECT_NE(server.received(0).find("GET /vela/velafullclientorbis/config.xml HTTP/1.1"),
              std::string::npos);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"completeRes_start"});
    EXPECT_EQ(desktop.timers.at(TIMER_REFRESH).periodMs, 200);
    EXPECT_EQ(desktop.timers.at(TIMER_REFRESH).kind, platform::LoopTimers::Kind::kRepeating);
    EXPECT_EQ(desktop.timers.at(TIMER_OS_EVENT).kind, platform::LoopTimers::Kind::kOnce);
    EXPECT_TRUE(parts.pageVisible);
    EXPECT_TRUE(parts.boxVisible);
    EXPECT_EQ(parts.boxAt.x, desktop.window->at.x + 43);
    EXPECT_EQ(parts.boxAt.y, desktop.window->at.y + 449);

    // Only the download button is there; the gift is not.
    for (int32_t id = kDownloadButton; id <= kStartGameButton; ++id) {
        // Button ids and state numbers coincide, so in state 4 the button with id 4 is the one
        // enabled.
        EXPECT_EQ(window->skin().findButton(id)->enabled, id == kDownloadButton) << id;
    }
    EXPECT_FALSE(window->skin().findButton(kGiftButton)->enabled);
    // The points are chosen to tell elements apart. (300, 460) lies on both the path frame and the
    // progress bar, so its colour shows which of the two is visible; the complete-install test
    // probes the same point and expects picture 184.
    EXPECT_EQ(pixel(*window, 720, 420), colourOf(162));
    EXPECT_EQ(pixel(*window, 300, 460), colourOf(174)) << "path frame, no progress bar";
    EXPECT_EQ(pixel(*window, 5, 5), colourOf(208));
}

// Builds the window by hand because start() calls create() at once and points at the running
// server. Here the retry sleep has to be replaced before create(), and the address must be a port
// where nothing listens.
TEST_F(MainWindowTest, WithoutAServerVersionItSaysSoAndEnds) {
    CVelaOrbis edition(deployment, settings);
    auto window = std::make_unique<CVelaLauncherDlg>(
        MainWindowContext{
            desktop, edition, images,
            [this](const std::string& id, const std::string&) { recorder.events.push_back(id); },
            "127.0.0.1:" + std::to_string(ScriptedServer::closedPort())},
        parts);
    // 999 refused attempts, without their growing pauses.
    window->versionClientForTesting().setRetrySleepForTesting([](uint32_t) {});
    EXPECT_FALSE(window->create());
    ASSERT_EQ(desktop.messageBoxes.size(), 1u);
    EXPECT_EQ(desktop.messageBoxes[0].caption, "提示");
    EXPECT_EQ(desktop.messageBoxes[0].text,
              "网络连接错误，获取版本失败，请恢复网络后重新启动下载器！");
    EXPECT_EQ(recorder.events, std::vector<std::string>{"completeRes_ESC"});
    // A failed create() takes the window down itself and leaves no refresh timer behind that could
    // still fire into it.
    EXPECT_TRUE(desktop.window->destroyed);
    EXPECT_EQ(desktop.timers.count(TIMER_REFRESH), 0u);
}

// Two things together make the install count as complete: the stored state "1" and the record file
// in the stored folder. The next test keeps the state but has no record, and gets state 4.
TEST_F(MainWindowTest, ACompleteInstallStartsInStateSevenAtOneHundredPercent) {
    TempDir folder;
    folder.write("fullclientver.dat", "record");
    CVelaOrbis edition(deployment, settings);
    settings.texts["resdir_orbis"] = folder.path() + "/";
    settings.texts["downloadstate_orbismini"] = "1";
    auto window = start(edition);
    ASSERT_TRUE(created);

    EXPECT_EQ(window->uiState(), kStateComplete);
    EXPECT_FALSE(parts.boxVisible);
    for (const SkinText& text : window->skin().texts()) {
        if (text.id == kPercentText) {
            EXPECT_EQ(text.text, "100%");
        }
        if (text.id == kInstalledText) {
            EXPECT_EQ(text.text, "安装成功");
        }
        if (text.id == 176 || text.id == 137 || text.id == 160 || text.id == kSpeedText) {
            EXPECT_FALSE(text.visible) << text.id;
        }
    }
    EXPECT_TRUE(window->skin().findButton(kGiftButton)->enabled);
    EXPECT_FALSE(window->skin().findButton(kBrowseButton)->enabled);
    // The fake controller does nothing in refreshProgress(), so the full bar found after this tick
    // is the main window's own doing.
    desktop.fire(TIMER_REFRESH);
    EXPECT_EQ(pixel(*window, 300, 460), colourOf(184)) << "full progress bar";
    EXPECT_EQ(pixel(*window, 720, 420), colourOf(166)) << "start game";
}

// The folder does not exist, so there is no record to confirm the stored state. The state falls
// back to ready, while the stored folder is still taken over as installDir.
TEST_F(MainWindowTest, AStoredStateWithoutTheRecordStartsReady) {
    CVelaOrbis edition(deployment, settings);
    settings.texts["downloadstate_orbismini"] = "1";
    settings.texts["resdir_orbis"] = "/nonexistent/";
    auto window = start(edition);
    EXPECT_EQ(window->uiState(), kStateReady);
    EXPECT_EQ(window->installDir, "/nonexistent/");
}

// Where each element sits on the window, for real clicks.
struct Place {
    int x;
    int y;
};
constexpr Place kClose{949, 75};
constexpr Place kMinimise{908, 75};
constexpr Place kSettings{865, 75};
// Lies inside kCheckMarkRect, which spans columns 731 to 743 and rows 496 to 506, so the second
// click of a test lands on the visible mark and must still reach the check box beneath.
constexpr Place kCheckBox{738, 502};
constexpr Place kFirstLink{870, 500};
constexpr Place kSecondLink{870, 519};
constexpr Place kAgeBadge{920, 580};
// The four big buttons share this place. Which of them receives the click depends on the state,
// since setUiState() leaves just the one with the state's id enabled.
constexpr Place kBigButton{820, 450};

// Covers the close button on the window itself; the way through the tray menu differs and has its
// own test. The states are set directly, so no real download or install is needed.
TEST_F(MainWindowTest, CloseHidesWhileThereIsWorkAndEndsWhenComplete) {
    for (const int32_t state : {kStateReady, kStateDownloading, kStatePaused}) {
        CVelaOrbis edition(deployment, settings);
        auto window = start(edition);
        window->setUiState(state);
        click(*window, kClose.x, kClose.y);
        EXPECT_FALSE(desktop.window->visible) << state;
        EXPECT_FALSE(desktop.window->destroyed) << state;
        EXPECT_FALSE(parts.pageVisible) << state;
        EXPECT_EQ(parts.boxVisible, state != kStateReady) << "the box hides in state 4 only";
        // State 4 leaves the flag false. Putting it back keeps the next round's check from
        // depending on whether the new window shows its box again.
        parts.boxVisible = true;
    }
    CVelaOrbis edition(deployment, settings);
    auto window = start(edition);
    window->setUiState(kStateComplete);
    // Drops the start events of all four windows, so that the exact comparison below sees what
    // closing reports and nothing else.
    recorder.events.clear();
    click(*window, kClose.x, kClose.y);
    EXPECT_TRUE(desktop.window->destroyed);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"completeRes_ESC"});
    EXPECT_EQ(desktop.timers.count(TIMER_REFRESH), 0u);
}

TEST_F(MainWindowTest, CloseFromTheTrayMenuAsksFirst) {
    CVelaOrbis edition(deployment, settings);
    auto window = start(edition);
    // The last argument, 1, marks the click as coming from the tray menu. In the same state 4 a
    // click on the window's own button hides the window, while this one leaves it visible and
    // asks.
    window->post(SKIN_CLICK_MSG, kCloseButton, 1);
    desktop.fakeLoop().runPending();
    EXPECT_EQ(recorder.exitPromptShown, 1);
    EXPECT_TRUE(desktop.window->visible);

    // The confirmed exit ends the launcher in state 4 too, where the close button alone would
    // merely hide it. It reports the same event as closing a complete install.
    window->post(CONTROL_MSG, kControlExit, 0);
    desktop.fakeLoop().runPending();
    EXPECT_TRUE(desktop.window->destroyed);
    EXPECT_EQ(recorder.events.back(), "completeRes_ESC");
}

// Hidden without a tray icon, the launcher could neither come back nor end.
TEST_F(MainWindowTest, WithoutATrayTheCloseButtonAsksInsteadOfHiding) {
    recorder.trayShown = false;
    CVelaOrbis edition(deployment, settings);
    auto window = start(edition);
    click(*window, kClose.x, kClose.y);
    EXPECT_EQ(recorder.exitPromptShown, 1);
    EXPECT_TRUE(desktop.window->visible);
}

// Each row uses a fresh window, so agreementChecked starts out false and a click that is ignored
// leaves it so.
TEST_F(MainWindowTest, TheCheckBoxAnswersInStatesFourAndSevenOnly) {
    struct Row {
        int32_t state;
        bool reacts;
    };
    for (const Row row : {Row{kStateReady, true}, Row{kStateDownloading, false},
                          Row{kStatePaused, false}, Row{kStateComplete, true}}) {
        CVelaOrbis edition(deployment, settings);
        auto window = start(edition);
        window->setUiState(row.state);
        click(*window, kCheckBox.x, kCheckBox.y);
        EXPECT_EQ(window->agreementChecked, row.reacts) << row.state;
        // The mark is not among the elements built at the start: the first accepted click adds it,
        // so null here means the click was ignored. Later clicks switch its visibility, and the
        // unchanged pointer at the end shows that no second image was added.
        SkinImage* mark = window->skin().findImage(kCheckMarkImage);
        ASSERT_EQ(mark != nullptr, row.reacts) << row.state;
        if (mark) {
            EXPECT_TRUE(mark->visible);
            EXPECT_EQ(pixel(*window, 737, 501), colourOf(199));
            click(*window, kCheckBox.x, kCheckBox.y);
            EXPECT_FALSE(mark->visible);
            EXPECT_FALSE(window->agreementChecked);
            EXPECT_EQ(window->skin().findImage(kCheckMarkImage), mark) << "added once";
        }
    }
}

TEST_F(MainWindowTest, ClicksReachTheirHandlers) {
    CVelaOrbis edition(deployment, settings);
    auto window = start(edition);

    click(*window, kFirstLink.x, kFirstLink.y);
    click(*window, kSecondLink.x, kSecondLink.y);
    // The link table is keyed by element id: 10 and 11 are kFirstAgreementLink and
    // kSecondAgreementLink. An edition that fills the table has to use these ids as keys.
    EXPECT_EQ(desktop.openedUrls,
              (std::vector<std::string>{edition.linkTable.at(10), edition.linkTable.at(11)}));

    click(*window, kAgeBadge.x, kAgeBadge.y);
    ASSERT_EQ(desktop.messageBoxes.size(), 1u);
    EXPECT_EQ(desktop.messageBoxes[0].caption, "适龄提示");
    // Two fragments are checked instead of the whole text: the age, and the number of the fourth
    // point, which shows that the list reaches at least that far.
    EXPECT_NE(desktop.messageBoxes[0].text.find("12周岁"), std::string::npos);
    EXPECT_NE(desktop.messageBoxes[0].text.find("4. "), std::string::npos);

    click(*window, kSettings.x, kSettings.y);
    click(*window, kSettings.x, kSettings.y);
    EXPECT_EQ(recorder.settingsMade, 1);
    EXPECT_EQ(recorder.settingsRuns, 2);

    for (const int32_t state : {kStateReady, kStateDownloading, kStatePaused, kStateComplete}) {
        window->setUiState(state);
        click(*window, kBigButton.x, kBigButton.y);
    }
    EXPECT_EQ(recorder.bigButtons, (std::vector<int32_t>{4, 5, 6, 7}));

    click(*window, kMinimise.x, kMinimise.y);
    EXPECT_TRUE(desktop.window->minimized);
}

TEST_F(MainWindowTest, WithAnEmptyLinkTableTheAgreementTitlesDoNothing) {
    // The base edition is used as it is, with no entry for ids 10 and 11 in its link table. A
    // click on a title must then open nothing, not even an empty address.
    CChannelBase edition(deployment, settings);
    auto window = start(edition);
    EXPECT_EQ(desktop.windowTitle, "岚烬下载器");
    click(*window, kFirstLink.x, kFirstLink.y);
    click(*window, kSecondLink.x, kSecondLink.y);
    EXPECT_TRUE(desktop.openedUrls.empty());
}

TEST_F(MainWindowTest, TheGiftTipShowsOverTheGiftOnlyOnceItIsThere) {
    CVelaOrbis edition(deployment, settings);
    auto window = start(edition);
    SkinImage* tip = window->skin().findImage(kGiftTipImage);
    // The point lies inside kGiftRect, columns 43 to 72 and rows 425 to 454. The screen
    // coordinates are 0 in this test both for points inside and outside, so it is the window
    // coordinates that decide the hover.
    window->onPointer({Kind::kMove, 50, 440, 0, 0});
    EXPECT_FALSE(tip->visible) << "never in state 4";

    window->setUiState(kStateDownloading);
    window->onPointer({Kind::kMove, 50, 440, 0, 0});
    EXPECT_TRUE(tip->visible);
    EXPECT_TRUE(window->giftHover);
    window->onPointer({Kind::kMove, 200, 200, 0, 0});
    EXPECT_FALSE(tip->visible);
    window->onPointer({Kind::kMove, 50, 440, 0, 0});
    // Has the same coordinates as the move before it, still over the gift, so the tip can
    // disappear only because of the event's kind.
    window->onPointer({Kind::kLeave, 50, 440, 0, 0});
    EXPECT_FALSE(tip->visible);
}

TEST_F(MainWindowTest, OnlyTheDownloadMessagesReachTheController) {
    CVelaOrbis edition(deployment, settings);
    auto window = start(edition);
    // Codes 2 to 5 are posted as well and must stop at the window. The others arrive in the order
    // they were posted.
    for (uintptr_t code = 0; code <= 7; ++code) {
        window->post(UPDATE_MSG, code, 0);
    }
    desktop.fakeLoop().runPending();
    EXPECT_EQ(recorder.updateCodes, (std::vector<uintptr_t>{0, 1, 6, 7}));
}

TEST_F(MainWindowTest, CompanionsFollowTheWindow) {
    CVelaOrbis edition(deployment, settings);
    auto window = start(edition);
    // The page window shares the main window's corner, while the box keeps the offset of
    // kInstallPathBoxRect: 300 + 43 = 343 and 200 + 449 = 649.
    window->onMoved(300, 200);
    EXPECT_EQ(parts.pageAt.x, 300);
    EXPECT_EQ(parts.pageAt.y, 200);
    EXPECT_EQ(parts.boxAt.x, 343);
    EXPECT_EQ(parts.boxAt.y, 649);
}

TEST_F(MainWindowTest, TheArrowBouncesWhileDownloading) {
    CVelaOrbis edition(deployment, settings);
    auto window = start(edition);
    // Added by hand because the window started here has no arrow yet. It starts at top 436, the
    // end of the cycle, so the first tick already shows the jump back to 432.
    SkinImage& arrow = window->skin().addImage({644, 436, 654, 447}, 202, kArrowImage);
    std::vector<int32_t> tops;
    window->setUiState(kStateDownloading);
    for (int i = 0; i < 6; ++i) {
        desktop.fire(TIMER_REFRESH);
        tops.push_back(arrow.rect.top);
    }
    EXPECT_EQ(tops, (std::vector<int32_t>{432, 433, 434, 435, 436, 432}));
    // Only the top edge moves. With the bottom fixed at 447 the height changes between 15 pixels
    // at top 432 and 11 at top 436.
    EXPECT_EQ(arrow.rect.bottom, 447);
    // Any state other than downloading would leave the arrow where it is; paused is the one tried
    // here, and the tick after it keeps 432.
    window->setUiState(kStatePaused);
    desktop.fire(TIMER_REFRESH);
    EXPECT_EQ(arrow.rect.top, 432);
}

// The rightmost column whose pixels change when the texts with this id on
// the line at y are shown; -1 when none do.
int32_t inkEndOf(CVelaLauncherDlg& window, int32_t id, int32_t y) {
    // Shows or hides the matching texts, renders, and returns the 20 pixel rows from y downwards.
    // Both id and y are needed, because the two underlines share an id and differ just in their
    // line.
    const auto lineWith = [&](bool shown) {
        for (SkinText& text : window.skin().texts()) {
            if (text.id == id && text.y == y) {
                text.visible = shown;
            }
        }
        window.skin().render();
        std::vector<uint32_t> pixels;
        // Stored column by column, 20 pixels each, so that an index divided by 20 gives the column
        // back: index 16785 is column 839, row 5.
        for (int x = 0; x < kMainWindowWidth; ++x) {
            for (int row = y; row < y + 20; ++row) {
                pixels.push_back(window.skin().picture()->pixel(x, row));
            }
        }
        return pixels;
    };
    // Hidden first and shown second, so the texts are visible again when the measuring is over.
    // Comparing two renders cancels out the background and neighbouring texts, which are the same
    // in both.
    const std::vector<uint32_t> without = lineWith(false);
    const std::vector<uint32_t> with = lineWith(true);
    int32_t end = -1;
    for (size_t i = 0; i < with.size(); ++i) {
        if (with[i] != without[i]) {
            // Columns are visited from left to right, so the last difference found is the
            // rightmost one.
            end = static_cast<int32_t>(i / 20);
        }
    }
    return end;
}

TEST_F(MainWindowTest, AgreementUnderlinesEndWithTheirTitles) {
    CVelaOrbis edition(deployment, settings);
    auto window = start(edition);
    for (const auto& [title, y] : {std::pair{151, 494}, std::pair{150, 513}}) {
        const int32_t titleEnd = inkEndOf(*window, title, y);
        const int32_t underlineEnd = inkEndOf(*window, 153, y);
        // The lower bounds also catch a text that draws nothing. Without them an underline end of
        // -1 would pass the final comparison.
        EXPECT_GT(titleEnd, 831) << title;
        EXPECT_GT(underlineEnd, 839) << title;
        EXPECT_LE(underlineEnd, titleEnd) << title;
    }
}

TEST(MainWindowGeometry, PlacementAndArrowArithmetic) {
    struct Row {
        const char* name;
        platform::ScreenRect area;
        int32_t x;
        int32_t y;
    };
    // The second row gives 100 + 298 / 2 - 30 = 219 and 30 + 361 / 2 = 210. In the third the
    // window is larger than the area: -182 / 2 - 30 = -121, and -33 / 2 is -16 because integer
    // division rounds towards zero. A change to shifting or rounding down would give -17.
    const Row rows[] = {
        {"full hd", {0, 0, 1920, 1040}, 439, 203},
        {"offset work area", {100, 30, 1280, 994}, 100 + 149 - 30, 30 + 180},
        {"smaller than the window", {0, 0, 800, 600}, -121, -16},
    };
    for (const Row& row : rows) {
        const WindowPoint at = mainWindowPosition(row.area);
        EXPECT_EQ(at.x, row.x) << row.name;
        EXPECT_EQ(at.y, row.y) << row.name;
    }
    // From 436 the top jumps back to 432; from the other values tried it moves down by one pixel.
    EXPECT_EQ(nextArrowTop(436, 4), 432);
    EXPECT_EQ(nextArrowTop(432, 4), 433);
    EXPECT_EQ(nextArrowTop(435, 4), 436);
}

TEST(MainWindowGeometry, TheWindowIsKeptWhollyInsideItsMonitorsWorkArea) {
    struct Row {
        const char* name;
        WindowPoint at;
        platform::ScreenRect area;
        WindowPoint kept;
    };
    // The second-monitor row is limited by the far edges: 1920 + 1280 - 982 = 2218 and 1024 - 633
    // = 391. Where the window does not fit, its top-left corner wins and the rest hangs over. An
    // area of size zero leaves the position untouched instead of pulling it to (0, 0). The (-9,
    // 67) of the small screen is what mainWindowPosition() yields for 1024 by 768.
    const Row rows[] = {
        {"inside already", {439, 203}, {0, 0, 1920, 1040}, {439, 203}},
        {"small screen", {-9, 67}, {0, 0, 1024, 768}, {0, 67}},
        {"second monitor at an offset", {2400, 600}, {1920, 0, 1280, 1024}, {2218, 391}},
        {"left of the second monitor", {1800, -40}, {1920, 0, 1280, 1024}, {1920, 0}},
        {"window larger than the area", {-21, -16}, {100, 50, 800, 600}, {100, 50}},
        {"no screen", {-9, 67}, {0, 0, 0, 0}, {-9, 67}},
    };
    for (const Row& row : rows) {
        const WindowPoint kept = keptInside(row.at, 982, 633, row.area);
        EXPECT_EQ(kept.x, row.kept.x) << row.name;
        EXPECT_EQ(kept.y, row.kept.y) << row.name;
    }
}

}  // namespace
