#include "platform/gtk/page_window_webkit.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "platform/gtk/gtk_desktop.h"
#include "tests/support/gtk_settle.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_display.h"

namespace {

class PageWindowWebKit : public ::testing::Test, public platform::PageViewEvents {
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
    std::optional<bool> onScriptCall(const std::string& member,
                                     const std::vector<std::string>& arguments) override {
        std::string call = member + "(";
        for (size_t i = 0; i < arguments.size(); ++i) {
            call += (i ? "," : "") + arguments[i];
        }
        calls.push_back(call + ")");
        return true;
    }
    std::vector<std::string> scriptMembers() override { return {"Launcher", "openURL"}; }
    void onPageMessage(const std::string& text) override { messages.push_back(text); }

    std::unique_ptr<platform::Desktop> desktop_;
    std::unique_ptr<platform::PageWindowMaker> maker_;
    TempDir dir;
    int completes = 0;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
};

TEST_F(PageWindowWebKit, ExternalExistsBeforePageScriptAndForwardsCalls) {
    const std::string page = dir.write(
        "page.html",
        "<html><head><meta charset='utf-8'></head><body style='background:transparent'>"
        "<script>\n"
        "var found = typeof window.external.Launcher === 'function' && !window.external.Other;\n"
        "window.external.Launcher('abc', 2, '岚');\n"
        "window.external.openURL(String(found));\n"
        "alert('hello');\n"
        "</script></body></html>");
    std::unique_ptr<platform::PageWindow> window = maker_->createPageWindow({0, 0, 400, 300});
    std::unique_ptr<platform::PageView> view = window->createView(*this);
    view->place({10, 10, 200, 100});
    view->navigate("file://" + page);
    window->show();
    ASSERT_TRUE(settleUntil([&] { return completes > 0 && calls.size() == 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"Launcher(abc,2,岚)", "openURL(true)"}));
    EXPECT_EQ(messages, std::vector<std::string>{"hello"});
    view->show();
    view.reset();
    window.reset();
}

// Real pointer clicks at screen points, through the X server's test extension.
bool clickAt(int x, int y) {
    const std::string command = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                                " click 1 >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

gboolean countPress(GtkWidget*, GdkEventButton*, gpointer presses) {
    ++*static_cast<int*>(presses);
    return TRUE;
}

TEST_F(PageWindowWebKit, ClicksOutsideTheShownViewsReachTheWindowBelow) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    GtkWidget* below = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_move(GTK_WINDOW(below), 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(below), 400, 300);
    gtk_widget_add_events(below, GDK_BUTTON_PRESS_MASK);
    int presses = 0;
    g_signal_connect(below, "button-press-event", G_CALLBACK(countPress), &presses);
    gtk_widget_show(below);

    const std::string page = dir.write("page.html", "<html><body>page</body></html>");
    std::unique_ptr<platform::PageWindow> window = maker_->createPageWindow({0, 0, 400, 300});
    std::unique_ptr<platform::PageView> view = window->createView(*this);
    view->place({10, 10, 200, 100});
    view->navigate("file://" + page);
    window->show();
    ASSERT_TRUE(settleUntil([&] { return completes > 0; }));
    view->show();
    settleUntil([] { return false; });

    ASSERT_TRUE(clickAt(100, 50));
    settleUntil([&] { return presses > 0; });
    EXPECT_EQ(presses, 0) << "the view takes its own clicks";
    ASSERT_TRUE(clickAt(300, 250));
    EXPECT_TRUE(settleUntil([&] { return presses == 1; }));
    view.reset();
    window.reset();
    gtk_widget_destroy(below);
}

}  // namespace
