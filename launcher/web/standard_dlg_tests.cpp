/*
 * Runs CStandardDlg over a headless page window, with fakes for the main window, desktop and
 * settings. A test sets up Param.ini or the edition, calls open(), then plays the browser's part
 * on a view: completing a document, calling script, opening a new window or raising an alert. The
 * results are read from the view, the captured log, the fake desktop and the close counter, which
 * moves only once the fake loop has run.
 */
#include "launcher/web/standard_dlg.h"

#include <gtest/gtest.h>

#include "launcher/testing/fake_skin_desktop.h"
#include "launcher/testing/fake_skin_window.h"
#include "launcher/testing/memory_settings.h"
#include "platform/headless/headless_page_window.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

class PageWindow : public ::testing::Test {
  protected:
    std::unique_ptr<CStandardDlg> open() {
        // The edition's pages are opened inside create(), so Param.ini and changes to the edition
        // have to be in place before this call.
        return CStandardDlg::create(
            {maker, desktop, edition, dir.path(), dir.file("key.pem"), [this] { ++closes; }},
            owner);
    }
    // at() throws when no window has been made, so open() has to come first.
    platform::HeadlessPageWindow& window() { return *maker.windows.at(0); }
    platform::HeadlessPageView& view(size_t index) { return *window().views.at(index); }

    TempDir dir;
    platform::HeadlessPageWindowMaker maker;
    FakeSkinWindow owner;
    FakeSkinDesktop desktop;
    MemorySettings settings;
    CChannelBase edition{siteSettings(), settings};
    int closes = 0;

  private:
    static DeploymentSettings siteSettings() {
        DeploymentSettings deployment;
        deployment.officialSiteHost = "www.example.com";
        // The space after the comma is part of the test: the list is split at commas and each item
        // trimmed before it is read as an origin.
        deployment.bridgeOrigins = "https://login.example.net, http://127.0.0.1:2";
        return deployment;
    }
};

TEST_F(PageWindow, ParamFileUrlIsLoadedHiddenAtThePageRectUntilComplete) {
    LogCapture log;
    dir.write("Param.ini", "LauncherUrl&http://127.0.0.1:1/page.html");
    const std::unique_ptr<CStandardDlg> dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(window().frame.x, 100);
    EXPECT_EQ(window().frame.width, 982);
    ASSERT_EQ(window().views.size(), 2u);
    EXPECT_EQ(view(0).urls, std::vector<std::string>{"http://127.0.0.1:1/page.html"});
    // The edition gives edges and the view gets a size: 360 to 935 makes the width 575, and 108 to
    // 378 makes the height 270.
    EXPECT_EQ(view(0).rect.x, 360);
    EXPECT_EQ(view(0).rect.y, 108);
    EXPECT_EQ(view(0).rect.width, 575);
    EXPECT_EQ(view(0).rect.height, 270);
    EXPECT_TRUE(view(0).silent);
    EXPECT_FALSE(view(0).shown);
    EXPECT_TRUE(view(1).urls.empty());

    view(0).completeDocument();
    EXPECT_TRUE(view(0).shown);
    // Each view is shown by its own document's completion, so the second stays hidden.
    EXPECT_FALSE(view(1).shown);
    EXPECT_EQ(log.count("DocumentCompleteExplorer1"), 1);
    EXPECT_EQ(log.count("login url:http://127.0.0.1:1/page.html"), 1);
}

TEST_F(PageWindow, TheSecondPageLoadsAtItsRectOnlyWhenTheEditionHasOne) {
    LogCapture log;
    edition.secondUrl = "http://127.0.0.1:1/second.html";
    // Left, top, right and bottom, hence the width of 100 and height of 50 checked below.
    edition.secondPageRect = {10, 20, 110, 70};
    const std::unique_ptr<CStandardDlg> dialog = open();
    // There is no Param.ini here, so the first page falls back to the edition's own login address.
    EXPECT_EQ(view(0).urls, std::vector<std::string>{edition.loginUrl});
    EXPECT_EQ(view(1).urls, std::vector<std::string>{"http://127.0.0.1:1/second.html"});
    EXPECT_EQ(view(1).rect.width, 100);
    EXPECT_EQ(view(1).rect.height, 50);
    view(1).completeDocument();
    EXPECT_TRUE(view(1).shown);
    EXPECT_EQ(log.count("DocumentCompleteExplorer2"), 1);
}

TEST_F(PageWindow, ScriptReachesTheBridgeAndTheLauncherClosesFromTheLoop) {
    const std::unique_ptr<CStandardDlg> dialog = open();
    EXPECT_EQ(view(0).callScript("CB_IsOurCustomBrowser", {}), std::optional<bool>(true));
    // Member names are case-sensitive; an unknown name gives no value at all rather than false.
    EXPECT_EQ(view(0).callScript("cb_isourcustombrowser", {}), std::nullopt);
    view(0).callScript("Launcher", {"a", "b"});
    ASSERT_EQ(desktop.messageBoxes.size(), 1u);
    EXPECT_EQ(desktop.messageBoxes[0].caption, "错误");
    EXPECT_EQ(desktop.messageBoxes[0].text, "参数错误");
    // The error box has already been shown, but the close is still waiting in the loop.
    EXPECT_EQ(closes, 0);
    desktop.fakeLoop().runPending();
    EXPECT_EQ(closes, 1);
}

// A page's script reaches the bridge only from the origins of the pages the
// window loads, of the official site and of bridge_origins.
TEST_F(PageWindow, ScriptReachesTheBridgeOnlyFromTheOriginsItTrusts) {
    struct Case {
        const char* document;
        bool reached;
    };
    const Case cases[] = {
        {"http://127.0.0.1:1/page.html", true},
        {"http://127.0.0.1:1/elsewhere?x=1", true},
        {"https://www.example.com/gamer/2024/index.shtml", true},
        {"https://login.example.net/sso", true},
        {"http://127.0.0.1:2/", true},
        {"http://127.0.0.1:3/page.html", false},
        {"https://127.0.0.1:1/page.html", false},
        {"http://www.example.com/", false},
        {"https://login.example.net.evil.example/", false},
        {"https://login.example.net@evil.example/", false},
        {"file:///tmp/page.html", false},
        {"about:blank", false},
    };
    dir.write("Param.ini", "LauncherUrl&http://127.0.0.1:1/page.html");
    const std::unique_ptr<CStandardDlg> dialog = open();
    LogCapture log;
    for (const Case& c : cases) {
        // Navigates the view directly, as a link would. Going through the dialog's load() would
        // add the new origin to the allowed ones.
        view(0).navigate(c.document);
        EXPECT_EQ(view(0).callScript("CB_IsOurCustomBrowser", {}),
                  c.reached ? std::optional<bool>(true) : std::nullopt)
            << c.document;
    }
    view(0).navigate("http://127.0.0.1:3/page.html?token=abc");
    // From an allowed page these two arguments would show the error box and post a close, so both
    // are checked to be absent.
    view(0).callScript("Launcher", {"a", "b"});
    EXPECT_EQ(log.count("window.external refused to http://127.0.0.1:3/page.html?token=***"), 1);
    EXPECT_TRUE(desktop.messageBoxes.empty());
    desktop.fakeLoop().runPending();
    EXPECT_EQ(closes, 0);
}

TEST_F(PageWindow, OnlyWebAddressesFromAPageReachTheDesktopsBrowser) {
    struct Case {
        const char* name;
        bool newWindow;
        const char* url;
        bool opened;
    };
    // Both ways out of a page, the script member and a new window, end in the same openUrl()
    // check.
    const Case cases[] = {
        {"openURL http", false, "http://127.0.0.1:1/a", true},
        {"openURL file", false, "file:///etc/passwd", false},
        {"new window https", true, "https://example.com/", true},
        {"new window file", true, "file:///etc/passwd", false},
        {"new window script", true, "javascript:alert(1)", false},
    };
    const std::unique_ptr<CStandardDlg> dialog = open();
    for (const Case& c : cases) {
        desktop.openedUrls.clear();
        if (c.newWindow) {
            view(0).openNewWindow(c.url);
        } else {
            view(0).callScript("openURL", {c.url});
        }
        // Compares the whole list, so an address that was changed or opened twice fails too.
        EXPECT_EQ(desktop.openedUrls,
                  c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{})
            << c.name;
    }
}

TEST_F(PageWindow, AnAlertShowsTheFixedCaption) {
    const std::unique_ptr<CStandardDlg> dialog = open();
    // An alert passes only its text; the caption comes from the dialog, unlike bridge messages,
    // which bring their own.
    view(0).alert("hello");
    ASSERT_EQ(desktop.messageBoxes.size(), 1u);
    EXPECT_EQ(desktop.messageBoxes[0].caption, "自定义浏览器");
    EXPECT_EQ(desktop.messageBoxes[0].text, "hello");
}

TEST_F(PageWindow, FollowsTheMainWindow) {
    const std::unique_ptr<CStandardDlg> dialog = open();
    dialog->show();
    dialog->moveTo(7, 9);
    EXPECT_TRUE(window().shown);
    EXPECT_EQ(window().frame.x, 7);
    EXPECT_EQ(window().frame.y, 9);
    dialog->hide();
    EXPECT_FALSE(window().shown);
}

}  // namespace
