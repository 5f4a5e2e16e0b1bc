#include "platform/gtk/layered_window_gtk.h"

#include "platform/cairo/cairo_picture.h"

namespace platform {

namespace {

class GtkLayeredWindow : public LayeredWindow {
  public:
    GtkLayeredWindow(const std::string& title, const ScreenRect& placement,
                     LayeredWindowEvents& events)
        : events_(events), window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
        GtkWindow* window = GTK_WINDOW(window_);
        gtk_window_set_title(window, title.c_str());
        gtk_window_set_decorated(window, FALSE);
        gtk_window_set_resizable(window, FALSE);
        gtk_widget_set_size_request(window_, placement.width, placement.height);
        gtk_window_move(window, placement.x, placement.y);
        gtk_widget_set_app_paintable(window_, TRUE);
        // Without an alpha visual (no 32-bit visual on the screen) the
        // picture still shows, over black.
        GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_));
        if (visual) {
            gtk_widget_set_visual(window_, visual);
        }
        g_signal_connect(window_, "draw", G_CALLBACK(&GtkLayeredWindow::onDraw), this);
        g_signal_connect(window_, "destroy", G_CALLBACK(&GtkLayeredWindow::onDestroyed), this);
        gtk_widget_show(window_);
    }

    ~GtkLayeredWindow() override {
        destroy();
        if (surface_) {
            cairo_surface_destroy(surface_);
        }
    }

    void present(const MemoryPicture& picture) override {
        cairo_surface_t* surface = cairo_surface_reference(cairoSurfaceOf(picture));
        if (surface_) {
            cairo_surface_destroy(surface_);
        }
        surface_ = surface;
        if (window_) {
            gtk_widget_queue_draw(window_);
        }
    }

    void destroy() override {
        if (window_) {
            gtk_widget_destroy(window_);
        }
    }

  private:
    static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer self) {
        auto* window = static_cast<GtkLayeredWindow*>(self);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        if (window->surface_) {
            cairo_set_source_surface(cr, window->surface_, 0, 0);
        } else {
            cairo_set_source_rgba(cr, 0, 0, 0, 0);
        }
        cairo_paint(cr);
        return TRUE;
    }

    // Both roads end here: destroy() and the desktop's close, which GTK
    // turns into a destroy when nothing handles delete-event.
    static void onDestroyed(GtkWidget*, gpointer self) {
        auto* window = static_cast<GtkLayeredWindow*>(self);
        window->window_ = nullptr;
        window->events_.onDestroy();
    }

    LayeredWindowEvents& events_;
    GtkWidget* window_;
    cairo_surface_t* surface_ = nullptr;
};

}  // namespace

std::unique_ptr<LayeredWindow> createGtkLayeredWindow(const std::string& title,
                                                      const ScreenRect& placement,
                                                      LayeredWindowEvents& events) {
    return std::make_unique<GtkLayeredWindow>(title, placement, events);
}

}  // namespace platform
