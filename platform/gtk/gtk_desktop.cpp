/*
 * Opens GTK on the session's display and offers it as a desktop with windows, message boxes,
 * timers and a loop. The window system has to be chosen before GTK starts, and the desktop object
 * exists only if that start succeeded. Windows, timers and the loop all work on GLib's default
 * main context, so their callbacks arrive on the thread that runs it.
 */
#include "platform/gtk/gtk_desktop.h"

#include <gtk/gtk.h>

#include <cstdlib>

#include "platform/gtk/gtk_loop.h"
#include "platform/gtk/gtk_timers.h"
#include "platform/gtk/layered_window_gtk.h"
#include "platform/open_url.h"
#include "platform/posix/wayland_session.h"

namespace platform {

namespace {

class GtkDesktop : public SkinDesktop {
  public:
    UiLoop& loop() override { return loop_; }

    ScreenRect workArea() override {
        GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
        // Some sessions name no primary monitor; the first one then stands in for it.
        if (!monitor) {
            monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
        }
        return workAreaOf(monitor);
    }

    ScreenRect workAreaAt(int x, int y) override {
        // For a point outside all monitors GDK gives the nearest one.
        return workAreaOf(gdk_display_get_monitor_at_point(gdk_display_get_default(), x, y));
    }

    std::unique_ptr<LayeredWindow> createLayeredWindow(const std::string& title,
                                                       const ScreenRect& placement,
                                                       LayeredWindowEvents& events) override {
        return createGtkLayeredWindow(title, placement, events);
    }

    void showMessageBox(const std::string& caption, const std::string& text,
                        MessageIcon icon) override {
        // The text goes through "%s" so that a percent sign in it is shown rather than read as a
        // format.
        GtkWidget* dialog = gtk_message_dialog_new(
            nullptr, GTK_DIALOG_MODAL,
            icon == MessageIcon::kError ? GTK_MESSAGE_ERROR : GTK_MESSAGE_OTHER, GTK_BUTTONS_OK,
            "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
        // Blocks in a nested main loop, so posted tasks and timers keep running while the box is
        // open.
        gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
    }

    // The qualified name reaches the free function; a bare openUrl would call this method again.
    bool openUrl(const std::string& url) override { return platform::openUrl(url); }

    std::unique_ptr<SkinWindow> createSkinWindow(const std::string& title,
                                                 const ScreenRect& placement,
                                                 SkinWindowEvents& events) override {
        return createGtkSkinWindow(title, placement, events);
    }

    std::unique_ptr<LoopTimers> createTimers() override { return createGtkTimers(); }

  private:
    static ScreenRect workAreaOf(GdkMonitor* monitor) {
        // Without a monitor the area stays empty, 0 by 0.
        GdkRectangle area{0, 0, 0, 0};
        if (monitor) {
            gdk_monitor_get_workarea(monitor, &area);
        }
        return {area.x, area.y, area.width, area.height};
    }

    GtkLoop loop_;
};

void chooseWindowSystem() {
    if (windowSystemRoad(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")) ==
        WindowSystemRoad::kXWayland) {
        // GDK heeds this only before the display is opened, so it must come ahead of
        // gtk_init_check.
        gdk_set_allowed_backends("x11");
    }
}

}  // namespace

std::unique_ptr<Desktop> openGtkDesktop(const std::string& programClass) {
    // A null result, when no display opens, passes through unchanged.
    return openGtkSkinDesktop(programClass);
}

std::unique_ptr<SkinDesktop> openGtkSkinDesktop(const std::string& programClass) {
    chooseWindowSystem();
    if (!gtk_init_check(nullptr, nullptr)) {
        return nullptr;
    }
    // Set before the desktop can create a window, as a window takes its class when it is created.
    gdk_set_program_class(programClass.c_str());
    return std::make_unique<GtkDesktop>();
}

}  // namespace platform
