/*
 * Runs the real splash window on a virtual X display and checks it twice: the picture in memory,
 * saved as a PNG and read back with its alpha, and the pixels that arrive on the root window.
 * Progress goes in through the same two message methods the updater's state offers. The screen is
 * polled before it is probed, since drawing needs time to arrive.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>

#include "platform/gtk/gtk_desktop.h"
#include "tests/support/gtk_settle.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_display.h"
#include "updater/splash_window.h"

namespace {

// Set VELA_TEST_ARTIFACTS to a folder to keep the pictures for a look.
class Artifacts {
  public:
    std::string file(const std::string& name) const {
        // A variable that is set but empty counts as unset, and the file goes to the temporary
        // folder.
        const char* kept = std::getenv("VELA_TEST_ARTIFACTS");
        return kept && *kept ? std::string(kept) + "/" + name : temp_.file(name);
    }

  private:
    TempDir temp_;
};

struct CountingEvents : platform::LayeredWindowEvents {
    void onDestroy() override { ++destroyed; }
    int destroyed = 0;
};

struct Rgb {
    int r, g, b;
};

Rgb screenAt(int x, int y) {
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
    const guchar* p = gdk_pixbuf_get_pixels(shot);
    // The pointer leads into the pixbuf's own memory, so the values are copied out before the
    // reference is dropped.
    Rgb rgb{p[0], p[1], p[2]};
    g_object_unref(shot);
    return rgb;
}

bool saveScreenshot(const std::string& path) {
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), 0, 0,
                                                 XvfbDisplay::kWidth, XvfbDisplay::kHeight);
    const bool saved = gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    return saved;
}

std::unique_ptr<platform::MemoryPicture> loadPng(const std::string& path) {
    const std::string bytes = TempDir::read(path);
    auto png = platform::decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!png) {
        return nullptr;
    }
    auto picture = platform::createMemoryPicture(png->width(), png->height());
    // Drawn at its own size, so each pixel of the PNG can be compared without scaling.
    picture->draw(*png, 0, 0, png->width(), png->height());
    return picture;
}

TEST(SplashOnScreen, LogoAndBarsWithTransparencyAroundThem) {
    XvfbDisplay display;
    if (!display.installed()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    ASSERT_TRUE(display.ok());
    auto desktop = platform::openGtkDesktop("VelaTest");
    ASSERT_TRUE(desktop);
    // Declared before the splash, so it outlives it: locals are destroyed in reverse order.
    CountingEvents events;
    auto splash = SplashWindow::create(*desktop, events);
    ASSERT_TRUE(splash);
    UpdateProgress progress;
    // 262146 unpacks to file 2 of 4. startFile also sets the percent to 0, so setFilePercent has
    // to come second.
    progress.startFile(4 * 65536 + 2);
    progress.setFilePercent(50);
    splash->show(progress);

    // The memory picture as a PNG, alpha included.
    Artifacts artifacts;
    const std::string memoryPng = artifacts.file("splash_memory.png");
    ASSERT_TRUE(splash->picture().savePng(memoryPng));
    auto saved = loadPng(memoryPng);
    ASSERT_TRUE(saved);
    EXPECT_GT(saved->pixel(260, 72) >> 24, 0u) << "logo";
    EXPECT_EQ(saved->pixel(120, 184), splash->picture().pixel(120, 184));
    EXPECT_EQ(saved->pixel(120, 184) >> 24, 255u) << "overall fill";
    for (auto [x, y] : {std::pair{0, 0}, {519, 379}, {260, 300}, {30, 184}}) {
        EXPECT_EQ(saved->pixel(x, y), 0u) << x << "," << y;
    }

    // On the screen: centred on the 1024 x 768 work area at (252, 194). No
    // compositor runs, so transparent pixels show the black root.
    const int left = 252;
    const int top = 194;
    // Waits for red at (372, 378), inside the overall fill; the later probes rely on the window
    // being drawn.
    ASSERT_TRUE(settleUntil([&] { return screenAt(left + 120, top + 184).r > 200; }));
    EXPECT_TRUE(saveScreenshot(artifacts.file("splash_screen.png")));
    const Rgb logo = screenAt(left + 260, top + 60);
    EXPECT_GT(logo.r + logo.g + logo.b, 0);
    const Rgb clear = screenAt(left + 260, top + 300);
    EXPECT_EQ(clear.r + clear.g + clear.b, 0);

    splash->destroy();
    // Read straight after the call, so the event has to arrive before destroy() returns.
    EXPECT_EQ(events.destroyed, 1);
}

}  // namespace
