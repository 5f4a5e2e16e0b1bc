/*
 * Drives the WebKit page windows on a real X display, with pages from temporary files or small
 * local servers and with clicks and keys sent by xdotool. The fixture is the events object of both
 * the page view and the owner window, so whatever gets through ends up in its counters and lists,
 * which the tests compare. A test sets allowedPrefix or the proxy first, then opens its page, and
 * then mixes waits for an expected event with waits that run to their limit, to let unwanted ones
 * show up.
 */
#include "platform/gtk/page_window_webkit.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "platform/gtk/gtk_desktop.h"
#include "platform/gtk/layered_window_gtk.h"
#include "tests/support/gtk_settle.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_display.h"

namespace {

class PageWindowWebKit : public ::testing::Test,
                         public platform::PageViewEvents,
                         public platform::SkinWindowEvents {
  protected:
    void SetUp() override {
        if (!sharedXvfbDisplay().installed()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        ASSERT_TRUE(sharedXvfbDisplay().ok());
        desktop_ = platform::openGtkDesktop("VelaTest");
        ASSERT_TRUE(desktop_);
        maker_ = platform::createWebKitPageWindowMaker();
    }

    void onDocumentComplete() override { ++completes; }
    // Written down as a call: Launcher with abc, 2 and 岚 becomes Launcher(abc,2,岚). The WebKit
    // view drops the returned value, as its messages go one way.
    std::optional<bool> onScriptCall(const std::string& member,
                                     const std::vector<std::string>& arguments) override {
        std::string call = member + "(";
        for (size_t i = 0; i < arguments.size(); ++i) {
            call += (i ? "," : "") + arguments[i];
        }
        calls.push_back(call + ")");
        return true;
    }
    std::vector<std::string> scriptMembers() override {
        return {"CB_IsOurCustomBrowser", "Launcher", "openURL"};
    }
    std::vector<std::string> scriptProbes() override { return {"CB_IsOurCustomBrowser"}; }
    // The launcher compares origins; here a prefix stands in for one.
    bool allowsScript(const std::string& documentUrl) override {
        return documentUrl.rfind(allowedPrefix, 0) == 0;
    }
    void onPageMessage(const std::string& text) override { messages.push_back(text); }
    void onNewWindow(const std::string& url) override { newWindows.push_back(url); }

    void onPointer(const platform::PointerEvent& event) override {
        presses += event.kind == platform::PointerEvent::Kind::kPress;
    }
    void onMoved(int, int) override {}
    void onDestroy() override {}

    // A view at rect of a page window over a shown owner window at the
    // screen's corner, its page loaded and shown.
    void openPage(const std::string& html,
                  const platform::ScreenRect& rect = platform::ScreenRect{0, 0, 400, 300}) {
        openAddress("file://" + dir.write("page.html", html), rect);
    }
    void openAddress(const std::string& url,
                     const platform::ScreenRect& rect = platform::ScreenRect{0, 0, 400, 300}) {
        owner_ = platform::createGtkSkinWindow("owner", {0, 0, 400, 300}, *this);
        window_ = maker_->createPageWindow(*owner_);
        ASSERT_TRUE(window_);
        view_ = window_->createView(*this);
        view_->place(rect);
        view_->navigate(url);
        window_->show();
        owner_->show();
        // A web process started on a busy machine (sanitized, tests side by
        // side) can take seconds before its first page is done.
        ASSERT_TRUE(settleUntil([&] { return completes > 0; }, 1500));
        view_->show();
        // A condition that is never met makes the wait run to its limit, so that events still on
        // their way arrive before the test looks.
        settleUntil([] { return false; });
    }
    // The same order in which the members would go by themselves, but while the fixture is still
    // whole: the view and the owner were given it as their events.
    void TearDown() override {
        view_.reset();
        window_.reset();
        owner_.reset();
    }

    std::unique_ptr<platform::Desktop> desktop_;
    std::unique_ptr<platform::PageWindowMaker> maker_;
    TempDir dir;
    std::string allowedPrefix = "file://";
    int completes = 0;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    std::vector<std::string> newWindows;
    int presses = 0;
    std::unique_ptr<platform::SkinWindow> owner_;
    std::unique_ptr<platform::PageWindow> window_;
    std::unique_ptr<platform::PageView> view_;
};

// The script runs while the page is still being parsed, so window.external has to be in place by
// then. The number 2 arrives as text, and openURL(true) says that Launcher is a function and Other
// is absent.
TEST_F(PageWindowWebKit, ExternalExistsBeforePageScriptAndForwardsCalls) {
    openPage(
        "<html><head><meta charset='utf-8'></head><body style='background:transparent'>"
        "<script>\n"
        "var found = typeof window.external.Launcher === 'function' && !window.external.Other;\n"
        "window.external.Launcher('abc', 2, '岚');\n"
        "window.external.openURL(String(found));\n"
        "alert('hello');\n"
        "</script></body></html>",
        {10, 10, 200, 100});
    ASSERT_TRUE(settleUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"Launcher(abc,2,岚)", "openURL(true)"}));
    EXPECT_EQ(messages, std::vector<std::string>{"hello"});
}

TEST_F(PageWindowWebKit, AProbeReadsAsTrueAndAMethodIsAFunctionThatReadsAsTrue) {
    // Each array item is one check. The loose Launcher == true is the demanding one: a plain
    // function turns into its source text there and compares as false, so this one has to convert
    // to something equal to true.
    openPage(
        "<html><body><script>\n"
        "var e = window.external;\n"
        "e.openURL([e.CB_IsOurCustomBrowser === true, e.Launcher == true, !!e.Launcher,\n"
        "    typeof e.Launcher, e.Other === undefined].join());\n"
        "</script></body></html>");
    EXPECT_EQ(calls, std::vector<std::string>{"openURL(true,true,true,function,true)"});
}

// An ad or another site in a frame of the launcher's own page: whatever
// its script tries, nothing reaches the launcher. The page itself calls
// once the frame has run, so the test knows when to look.
TEST_F(PageWindowWebKit, AFrameOfAnotherOriginReachesNothing) {
    // Each attempt has its own try, so one that throws does not keep the rest from running, and
    // its own argument, so a call that did get through would name its way.
    const std::string attacks =
        "<html><body><script>\n"
        "function attempt(f) { try { f(); } catch (e) {} }\n"
        "attempt(function () { window.external.Launcher('own'); });\n"
        "attempt(function () { parent.external.Launcher('parent'); });\n"
        "attempt(function () {\n"
        "  window.webkit.messageHandlers.velaExternal.postMessage(\n"
        "      {member: 'Launcher', args: ['handler'], document: parent.location.href});\n"
        "});\n"
        "attempt(function () {\n"
        "  document.dispatchEvent(new CustomEvent('vela-external-call',\n"
        "      {detail: JSON.stringify({member: 'Launcher', args: ['event']})}));\n"
        "});\n"
        "</script></body></html>";
    ScriptedServer frame({ServerScript::reply(httpOk(attacks))});
    ScriptedServer page({ServerScript::reply(
        httpOk("<html><body><iframe src='" + frame.url("/ad.html") +
               "' onload=\"window.external.openURL('framed')\"></iframe></body></html>"))});
    allowedPrefix = page.url("/");
    openAddress(page.url("/page.html"));
    ASSERT_TRUE(settleUntil([&] { return !calls.empty(); }));
    settleUntil([] { return false; });
    EXPECT_EQ(calls, std::vector<std::string>{"openURL(framed)"});
}

// The launcher's page leaves for another origin, whose script then calls.
TEST_F(PageWindowWebKit, APageOfAnotherOriginReachedByNavigationReachesNothing) {
    // This page gets window.external too, as the script goes into every top-level document; its
    // calls are stopped by allowsScript, which sees an address without the allowed prefix.
    ScriptedServer other(
        {ServerScript::reply(httpOk("<html><body><script>\n"
                                    "window.external.Launcher('evil');\n"
                                    "window.external.openURL('evil');\n"
                                    "</script></body></html>"))});
    ScriptedServer page(
        {ServerScript::reply(httpOk("<html><body><script>\n"
                                    "window.external.openURL('before');\n"
                                    "location.href = '" +
                                    other.url("/evil.html") + "';\n</script></body></html>"))});
    allowedPrefix = page.url("/");
    openAddress(page.url("/page.html"));
    ASSERT_TRUE(settleUntil([&] { return other.connectionCount() > 0; }));
    settleUntil([] { return false; });
    EXPECT_EQ(calls, std::vector<std::string>{"openURL(before)"});
}

// Pages written here declare no charset, as some served ones do not.
TEST_F(PageWindowWebKit, APageWithoutACharsetIsReadAsUtf8) {
    openPage(
        "<html><body><p id='t'>岚烬</p><script>\n"
        "window.external.openURL(document.characterSet + ' ' +\n"
        "    document.getElementById('t').textContent);\n"
        "</script></body></html>");
    EXPECT_EQ(calls, std::vector<std::string>{"openURL(UTF-8 岚烬)"});
}

// True only when the command exits with 0, so a missing tool reads as false; the tests ask for its
// version to find that out.
bool xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

// Real pointer clicks at screen points, through the X server's test extension.
bool clickAt(int x, int y) {
    // The owner window is placed at 0,0, so a screen point is also a point in the window.
    return xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

// Without a window manager the keyboard follows the pointer, so real key
// presses reach the page under it once it has been clicked.
TEST_F(PageWindowWebKit, ReloadOpenPrintAndNewWindowKeysNeverReachThePageOthersOnce) {
    if (!xdotool("version")) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    openPage(
        "<html><body style='height:100%'><script>\n"
        "window.external.openURL('loaded');\n"
        "document.addEventListener('keydown', function (e) {\n"
        "  if (e.key !== 'Control') window.external.Launcher(e.key + (e.ctrlKey ? '+ctrl' : ''));\n"
        "});\n"
        "</script></body></html>");
    ASSERT_TRUE(clickAt(200, 150));
    // F5 and ctrl with n, o or p are held back; the other five get through and, with the call at
    // load, make six. The F5 between a and b checks that a held-back key does not spoil the press
    // after it.
    ASSERT_TRUE(xdotool("key F5 ctrl+n ctrl+o ctrl+p ctrl+c Escape Return a F5 b"));
    EXPECT_TRUE(settleUntil([&] { return calls.size() == 6; }));
    settleUntil([] { return false; });
    EXPECT_EQ(calls,
              (std::vector<std::string>{"openURL(loaded)", "Launcher(c+ctrl)", "Launcher(Escape)",
                                        "Launcher(Enter)", "Launcher(a)", "Launcher(b)"}));
    EXPECT_EQ(completes, 1);
}

// A link with a target and window.open; the page is a file, so its link
// stays among files (WebKit lets no file page open a web page).
TEST_F(PageWindowWebKit, PagesGoThroughTheNamedProxy) {
    ScriptedServer proxy({ServerScript::reply(httpOk("<html><body>news</body></html>"))});
    maker_->useProxy({platform::PageProxy::Mode::kNamed, "http://" + proxy.hostPort()});
    // No name under .invalid resolves, so the page can come only through the proxy; the full
    // address in the request line is how a client asks a proxy rather than the site itself.
    openAddress("http://news.invalid/index.html");
    // The choice belongs to the shared web context and would last into later tests. This line is
    // reached even when openAddress fails, since a failed ASSERT leaves only the function it
    // stands in.
    maker_->useProxy({});
    EXPECT_EQ(proxy.received(0).rfind("GET http://news.invalid/index.html HTTP/1.1\r\n", 0), 0u)
        << proxy.received(0);
}

TEST_F(PageWindowWebKit, ANewWindowOpensNothingAndItsAddressIsTold) {
    if (!xdotool("version")) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    openPage(
        "<html><body style='margin:0'>"
        "<a href='news.html' target='_blank'"
        " style='display:block;height:150px'>news</a>"
        "<div style='height:150px' onclick=\"window.open('https://127.0.0.1:1/shop')\">shop</div>"
        "</body></html>");
    // The link fills y 0 to 150 and the div 150 to 300, so 75 and 225 are their middles. The link
    // arrives through decide-policy and window.open through create; waiting for the first keeps
    // the addresses in order.
    ASSERT_TRUE(clickAt(200, 75));
    ASSERT_TRUE(settleUntil([&] { return newWindows.size() == 1; }));
    ASSERT_TRUE(clickAt(200, 225));
    EXPECT_TRUE(settleUntil([&] { return newWindows.size() == 2; }));
    settleUntil([] { return false; });
    EXPECT_EQ(newWindows, (std::vector<std::string>{"file://" + dir.file("news.html"),
                                                    "https://127.0.0.1:1/shop"}));
    EXPECT_EQ(completes, 1);
}

TEST_F(PageWindowWebKit, ClicksOutsideTheViewsReachTheOwnerAndClicksInsideDoNot) {
    if (!xdotool("version")) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    openPage("<html><body>page</body></html>", {10, 10, 200, 100});

    // The view covers x 10 to 210 and y 10 to 110: 100,50 lies inside it, 300,250 outside but
    // still within the 400 by 300 owner.
    ASSERT_TRUE(clickAt(100, 50));
    settleUntil([&] { return presses > 0; });
    EXPECT_EQ(presses, 0) << "the view takes its own clicks";
    ASSERT_TRUE(clickAt(300, 250));
    EXPECT_TRUE(settleUntil([&] { return presses == 1; }));
}

// The owner may go first, as a program's main window does when it ends.
TEST_F(PageWindowWebKit, ThePageOutlivesItsOwnersWindow) {
    openPage("<html><body>page</body></html>", {10, 10, 200, 100});
    // Takes the layer and the view widget inside the owner down with it. The page objects hold
    // references of their own, so the hide calls and TearDown still find both in memory; getting
    // through is the whole test.
    owner_->destroy();
    settleUntil([] { return false; });
    view_->hide();
    window_->hide();
}

}  // namespace
