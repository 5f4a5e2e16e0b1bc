/*
 * Tests the loop contract on the headless and the GTK loop, then the GTK desktop itself on an Xvfb
 * display. The fixture opens the desktop and also serves as the windows' event receiver, counting
 * onDestroy calls. Drawing and closing happen in later turns of the main loop, so those tests wait
 * with settleUntil before they check.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <thread>

#include "platform/cairo/cairo_picture.h"
#include "platform/gtk/gtk_desktop.h"
#include "platform/gtk/gtk_loop.h"
#include "tests/support/gtk_settle.h"
#include "tests/support/log_capture.h"
#include "tests/support/xvfb_display.h"

namespace {

// Both loops keep one contract: tasks from other threads run on the loop's
// thread in order, quit ends run with its code, later tasks wait for the
// next run.
class LoopContract : public ::testing::TestWithParam<const char*> {};

TEST_P(LoopContract, PostedTasksRunInOrderOnTheLoopThreadUntilQuit) {
    std::unique_ptr<platform::Desktop> headless;
    std::unique_ptr<platform::UiLoop> gtkLoop;
    platform::UiLoop* loop;
    if (std::string(GetParam()) == "headless") {
        headless = platform::createHeadlessDesktop();
        loop = &headless->loop();
    } else {
        gtkLoop = std::make_unique<platform::GtkLoop>();
        loop = gtkLoop.get();
    }
    // Needs no lock: the tasks touch it on the loop's thread, and the checks read it there between
    // runs.
    std::vector<int> seen;
    bool allOnLoopThread = true;
    const std::thread::id loopThread = std::this_thread::get_id();
    std::thread poster([&] {
        for (int i = 0; i < 50; ++i) {
            loop->post([&, i] {
                seen.push_back(i);
                allOnLoopThread = allOnLoopThread && std::this_thread::get_id() == loopThread;
            });
        }
        loop->post([&] {
            loop->quit(7);
            // Posted after quit, so it must stay queued: run returns 7 with 50 entries seen, not
            // 51.
            loop->post([&] { seen.push_back(-1); });
        });
    });
    EXPECT_EQ(loop->run(), 7);
    // The poster may still be returning from its last post when run ends.
    poster.join();
    ASSERT_EQ(seen.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(seen[i], i);
    }
    EXPECT_TRUE(allOnLoopThread);
    // Queued behind the leftover task, so the second run adds -1 before it quits with 8.
    loop->post([&] { loop->quit(8); });
    EXPECT_EQ(loop->run(), 8);
    EXPECT_EQ(seen.back(), -1);
}

// The parameter becomes the end of the test's name, such as /headless or /gtk.
INSTANTIATE_TEST_SUITE_P(Loops, LoopContract, ::testing::Values("headless", "gtk"),
                         [](const auto& info) { return std::string(info.param); });

class GtkDesktop : public ::testing::Test, public platform::LayeredWindowEvents {
  protected:
    void SetUp() override {
        // A machine without Xvfb skips these tests, but one where it is installed and not ok fails
        // them.
        if (!sharedXvfbDisplay().installed()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        ASSERT_TRUE(sharedXvfbDisplay().ok());
        desktop_ = platform::openGtkDesktop("VelaTest");
        ASSERT_TRUE(desktop_);
    }

    void onDestroy() override { ++destroyed_; }

    // The screen's RGB at one point.
    uint32_t screenPixel(int x, int y) {
        // Reads the root window, so the result is what the screen shows there, whichever window
        // drew it.
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
        const guchar* p = gdk_pixbuf_get_pixels(shot);
        // Red gives the bytes 255, 0, 0 and so 0xFF0000.
        uint32_t rgb = (p[0] << 16) | (p[1] << 8) | p[2];
        g_object_unref(shot);
        return rgb;
    }

    std::unique_ptr<platform::Desktop> desktop_;
    int destroyed_ = 0;
};

std::unique_ptr<platform::MemoryPicture> redLeftHalf(int width, int height) {
    auto picture = platform::createMemoryPicture(width, height);
    cairo_t* cr = cairo_create(platform::cairoSurfaceOf(*picture));
    cairo_set_source_rgb(cr, 1, 0, 0);
    // For a width of 40, columns 0 to 19 turn red and 20 to 39 stay as created.
    cairo_rectangle(cr, 0, 0, width / 2, height);
    cairo_fill(cr);
    cairo_destroy(cr);
    return picture;
}

TEST_F(GtkDesktop, LayeredWindowShowsItsPictureWhereItWasPlaced) {
    // The full width is expected, as no panel takes space on this display.
    EXPECT_EQ(desktop_->workArea().width, XvfbDisplay::kWidth);
    auto picture = redLeftHalf(40, 30);
    auto window = desktop_->createLayeredWindow("岚烬", {100, 50, 40, 30}, *this);
    ASSERT_TRUE(window);
    window->present(*picture);
    // The window starts at x 100, so its red half covers 100 to 119. Point 105 lies in it, 135 in
    // the unpainted half and 99 just outside the window.
    ASSERT_TRUE(settleUntil([&] { return screenPixel(105, 60) == 0xFF0000u; }));
    // Transparent pixels show the black root, since no compositor blends them.
    EXPECT_EQ(screenPixel(135, 60), 0x000000u);
    EXPECT_EQ(screenPixel(99, 60), 0x000000u);
    window->destroy();
    // The first call cleared the window pointer, so the second does nothing and the count stays at
    // 1.
    window->destroy();
    EXPECT_EQ(destroyed_, 1);
}

TEST_F(GtkDesktop, ClosingTheWindowTellsOnce) {
    auto window = desktop_->createLayeredWindow("岚烬", {0, 0, 10, 10}, *this);
    for (GList* item = gtk_window_list_toplevels(); item; item = item->next) {
        // GTK carries out the close from an idle callback, hence the wait below.
        gtk_window_close(GTK_WINDOW(item->data));
    }
    EXPECT_TRUE(settleUntil([&] { return destroyed_ > 0; }));
    EXPECT_EQ(destroyed_, 1);
    // The destructor calls destroy too, but the closed window must not be reported again.
    window.reset();
    EXPECT_EQ(destroyed_, 1);
}

TEST_F(GtkDesktop, MessageBoxShowsCaptionAndTextUntilDismissed) {
    std::string caption;
    std::string text;
    // Runs inside the dialog's own loop, like the person reading and pressing OK.
    desktop_->loop().post([&] {
        for (GList* item = gtk_window_list_toplevels(); item; item = item->next) {
            if (GTK_IS_MESSAGE_DIALOG(item->data)) {
                caption = gtk_window_get_title(GTK_WINDOW(item->data));
                gchar* shown = nullptr;
                // g_object_get hands out a copy of the text, which has to be freed here.
                g_object_get(item->data, "text", &shown, nullptr);
                text = shown ? shown : "";
                g_free(shown);
                gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_OK);
            }
        }
    });
    // Blocks until the task above responds, which is why the task had to be posted first.
    desktop_->showMessageBox("错误", "下载版本错误", platform::MessageIcon::kError);
    EXPECT_EQ(caption, "错误");
    EXPECT_EQ(text, "下载版本错误");
}

TEST_F(GtkDesktop, OnlyWebAddressesAreOpened) {
    LogCapture log;
    // The refusal shows both in the result and in exactly one log line.
    EXPECT_FALSE(desktop_->openUrl("file:///etc/passwd"));
    EXPECT_EQ(log.count("Refused to open file:///etc/passwd"), 1);
}

}  // namespace
