/*
 * Shows a picture as an undecorated window with per-pixel transparency, optionally with pointer
 * events and GTK widgets laid over it. A presented surface is kept and painted by onDraw whenever
 * GTK redraws, before the overlay's widgets. The GTK window can go before its C++ object: the
 * destroy signal clears window_, and the methods check that pointer, so late calls do nothing. The
 * events receivers must outlive the object, since its destructor can still report onDestroy.
 */
#include "platform/gtk/layered_window_gtk.h"

#include "platform/cairo/cairo_picture.h"

// The container of the widgets laid over a skin window. It asks for no room:
// the window keeps the picture's size whatever its widgets would like (a
// web view would like its whole document).
struct SkinOverlay {
    // Must be the first field, since GObject treats a pointer to the instance as a pointer to its
    // parent type.
    GtkFixed parent;
};
struct SkinOverlayClass {
    GtkFixedClass parent;
};
// Defines skin_overlay_get_type and expects functions named skin_overlay_class_init and
// skin_overlay_init.
G_DEFINE_TYPE(SkinOverlay, skin_overlay, GTK_TYPE_FIXED)

static void skin_overlay_no_room(GtkWidget*, gint* minimum, gint* natural) {
    *minimum = 0;
    *natural = 0;
}

static void skin_overlay_class_init(SkinOverlayClass* overlayClass) {
    GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(overlayClass);
    widgetClass->get_preferred_width = skin_overlay_no_room;
    widgetClass->get_preferred_height = skin_overlay_no_room;
}

// Nothing to set up per instance, but the type macro requires the function.
static void skin_overlay_init(SkinOverlay*) {}

namespace platform {

namespace {

// One class for both kinds: a plain layered window shows at once and goes
// with the desktop's close key; a skin window (skinEvents set) starts
// hidden, hears the pointer and stays until the program destroys it.
class GtkLayeredWindow : public SkinWindow {
  public:
    GtkLayeredWindow(const std::string& title, const ScreenRect& placement,
                     LayeredWindowEvents& events, SkinWindowEvents* skinEvents)
        : events_(events), skinEvents_(skinEvents), window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
        GtkWindow* window = GTK_WINDOW(window_);
        gtk_window_set_title(window, title.c_str());
        gtk_window_set_decorated(window, FALSE);
        // A window that cannot be resized takes its size from what it requests, which is why the
        // placement's size is set as a size request.
        gtk_window_set_resizable(window, FALSE);
        gtk_widget_set_size_request(window_, placement.width, placement.height);
        gtk_window_move(window, placement.x, placement.y);
        // Keeps GTK from painting the theme's background, which would show through the transparent
        // parts of the picture.
        gtk_widget_set_app_paintable(window_, TRUE);
        // Without an alpha visual (no 32-bit visual on the screen) the
        // picture still shows, over black.
        GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_));
        if (visual) {
            // Has to happen before the window is realized, as its visual is fixed from then on.
            gtk_widget_set_visual(window_, visual);
        }
        g_signal_connect(window_, "draw", G_CALLBACK(&GtkLayeredWindow::onDraw), this);
        g_signal_connect(window_, "destroy", G_CALLBACK(&GtkLayeredWindow::onDestroyed), this);
        if (skinEvents_) {
            listenToThePointer();
        } else {
            gtk_widget_show(window_);
        }
    }

    ~GtkLayeredWindow() override {
        // If the window still exists, this reports onDestroy during destruction; after a close by
        // the desktop it does nothing.
        destroy();
        if (surface_) {
            cairo_surface_destroy(surface_);
        }
        if (cursor_) {
            g_object_unref(cursor_);
        }
    }

    void present(const MemoryPicture& picture) override {
        // Takes the new reference before dropping the old one, so presenting the same surface
        // twice cannot free it in between. The reference also keeps the surface alive after the
        // caller's picture is gone.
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
            // Emits the destroy signal, whose handler clears window_, so a second call finds
            // nothing to destroy.
            gtk_widget_destroy(window_);
        }
    }

    // May be called before the window is shown; the cursor is then kept and applied by show.
    // Shapes other than the hand leave cursor_ null, which means the default cursor.
    void setCursor(CursorShape shape) override {
        if (cursor_) {
            g_object_unref(cursor_);
            cursor_ = nullptr;
        }
        if (shape == CursorShape::kHand && window_) {
            cursor_ = gdk_cursor_new_from_name(gtk_widget_get_display(window_), "pointer");
        }
        applyCursor();
    }

    void setIcon(const Picture& icon) override {
        if (!window_) {
            return;
        }
        GdkPixbuf* pixbuf =
            gdk_pixbuf_get_from_surface(cairoSurfaceOf(icon), 0, 0, icon.width(), icon.height());
        // No pixbuf could be made from the surface, so the window keeps the icon it has.
        if (pixbuf) {
            gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
            g_object_unref(pixbuf);
        }
    }

    ScreenRect frame() const override {
        // Stays all zero once the window is gone.
        ScreenRect rect{0, 0, 0, 0};
        if (window_) {
            gtk_window_get_position(GTK_WINDOW(window_), &rect.x, &rect.y);
            gtk_window_get_size(GTK_WINDOW(window_), &rect.width, &rect.height);
        }
        return rect;
    }

    void moveTo(int x, int y) override {
        if (window_) {
            gtk_window_move(GTK_WINDOW(window_), x, y);
        }
    }

    void show() override {
        if (window_) {
            gtk_widget_show(window_);
            // Showing creates the underlying GdkWindow, so a cursor chosen earlier can take effect
            // only now.
            applyCursor();
        }
    }

    void hide() override {
        if (window_) {
            gtk_widget_hide(window_);
        }
    }

    void minimize() override {
        if (window_) {
            gtk_window_iconify(GTK_WINDOW(window_));
        }
    }

    // Covers a hidden, a minimized and a merely covered window: it is shown, then restored, then
    // brought to the front.
    void raise() override {
        if (window_) {
            show();
            gtk_window_deiconify(GTK_WINDOW(window_));
            gtk_window_present(GTK_WINDOW(window_));
        }
    }

    // Creates the container on first use and returns the same one afterwards, as a GTK window
    // holds a single child. The container and the widgets in it are destroyed with the window.
    GtkFixed* overlay() {
        if (!window_) {
            return nullptr;
        }
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(window_));
        if (!child) {
            child = GTK_WIDGET(g_object_new(skin_overlay_get_type(), nullptr));
            gtk_container_add(GTK_CONTAINER(window_), child);
            // Needed because show makes only the window itself visible, not its children.
            gtk_widget_show(child);
        }
        return GTK_FIXED(child);
    }

  private:
    void listenToThePointer() {
        // GDK delivers only the kinds of events a window asks for; the structure mask is for the
        // configure events behind onMoved.
        gtk_widget_add_events(window_, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                           GDK_BUTTON_RELEASE_MASK | GDK_LEAVE_NOTIFY_MASK |
                                           GDK_STRUCTURE_MASK);
        g_signal_connect(window_, "button-press-event", G_CALLBACK(&GtkLayeredWindow::onButton),
                         this);
        g_signal_connect(window_, "button-release-event", G_CALLBACK(&GtkLayeredWindow::onButton),
                         this);
        g_signal_connect(window_, "motion-notify-event", G_CALLBACK(&GtkLayeredWindow::onMotion),
                         this);
        g_signal_connect(window_, "leave-notify-event", G_CALLBACK(&GtkLayeredWindow::onLeave),
                         this);
        g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkLayeredWindow::onConfigure),
                         this);
        // The program decides when its window goes, not the close key.
        g_signal_connect(window_, "delete-event", G_CALLBACK(&gtk_true), nullptr);
    }

    void applyCursor() {
        // There is no GdkWindow until the widget is realized.
        GdkWindow* gdkWindow = window_ ? gtk_widget_get_window(window_) : nullptr;
        if (gdkWindow) {
            gdk_window_set_cursor(gdkWindow, cursor_);
        }
    }

    // Passes the position both within the window and on the screen. Fractions are cut toward zero,
    // so 12.7 becomes 12 and -0.5 becomes 0. Only handlers connected for skin windows call this,
    // so skinEvents_ is set.
    void tell(PointerEvent::Kind kind, double x, double y, double rootX, double rootY) {
        skinEvents_->onPointer({kind, static_cast<int>(x), static_cast<int>(y),
                                static_cast<int>(rootX), static_cast<int>(rootY)});
    }

    // Events that widgets of the overlay did not take come up to the window
    // in their own coordinates; they are not the skin's.
    bool isOwn(GdkWindow* window) const { return window == gtk_widget_get_window(window_); }

    static gboolean onButton(GtkWidget*, GdkEventButton* event, gpointer self) {
        // Double clicks come as two presses; the extra event is not a press.
        if (!static_cast<GtkLayeredWindow*>(self)->isOwn(event->window) || event->button != 1 ||
            event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS) {
            // FALSE leaves the event to other handlers; TRUE below ends its handling.
            return FALSE;
        }
        static_cast<GtkLayeredWindow*>(self)->tell(
            event->type == GDK_BUTTON_PRESS ? PointerEvent::Kind::kPress
                                            : PointerEvent::Kind::kRelease,
            event->x, event->y, event->x_root, event->y_root);
        return TRUE;
    }

    static gboolean onMotion(GtkWidget*, GdkEventMotion* event, gpointer self) {
        if (!static_cast<GtkLayeredWindow*>(self)->isOwn(event->window)) {
            return FALSE;
        }
        static_cast<GtkLayeredWindow*>(self)->tell(PointerEvent::Kind::kMove, event->x, event->y,
                                                   event->x_root, event->y_root);
        return TRUE;
    }

    static gboolean onLeave(GtkWidget*, GdkEventCrossing* event, gpointer self) {
        if (!static_cast<GtkLayeredWindow*>(self)->isOwn(event->window)) {
            return FALSE;
        }
        static_cast<GtkLayeredWindow*>(self)->tell(PointerEvent::Kind::kLeave, event->x, event->y,
                                                   event->x_root, event->y_root);
        return FALSE;
    }

    static gboolean onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
        // A configure event also comes for a change of size, so the same position may be reported
        // more than once.
        static_cast<GtkLayeredWindow*>(self)->skinEvents_->onMoved(event->x, event->y);
        // GTK's own configure handler must still run to keep track of the window's size.
        return FALSE;
    }

    static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer self) {
        auto* window = static_cast<GtkLayeredWindow*>(self);
        cairo_save(cr);
        // Replaces the pixels, alpha included. The default operator would blend, and the old
        // content would stay visible where the picture is transparent.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        if (window->surface_) {
            cairo_set_source_surface(cr, window->surface_, 0, 0);
        } else {
            // Before the first present the window is fully transparent.
            cairo_set_source_rgba(cr, 0, 0, 0, 0);
        }
        cairo_paint(cr);
        // Restores the blending operator for the widgets drawn after this handler.
        cairo_restore(cr);
        // The overlay's widgets draw next, blended over the picture.
        return FALSE;
    }

    // Both roads end here: destroy() and the desktop's close, which GTK
    // turns into a destroy when nothing handles delete-event.
    static void onDestroyed(GtkWidget*, gpointer self) {
        auto* window = static_cast<GtkLayeredWindow*>(self);
        // Cleared before the report, so a receiver that calls back into this object finds the
        // window already gone.
        window->window_ = nullptr;
        window->events_.onDestroy();
    }

    LayeredWindowEvents& events_;
    // Null for a plain layered window.
    SkinWindowEvents* const skinEvents_;
    // Null once GTK has destroyed the window.
    GtkWidget* window_;
    // A reference of its own to the last presented surface, null until the first present.
    cairo_surface_t* surface_ = nullptr;
    GdkCursor* cursor_ = nullptr;
};

}  // namespace

std::unique_ptr<LayeredWindow> createGtkLayeredWindow(const std::string& title,
                                                      const ScreenRect& placement,
                                                      LayeredWindowEvents& events) {
    return std::make_unique<GtkLayeredWindow>(title, placement, events, nullptr);
}

std::unique_ptr<SkinWindow> createGtkSkinWindow(const std::string& title,
                                                const ScreenRect& placement,
                                                SkinWindowEvents& events) {
    // The same receiver serves both roles, as SkinWindowEvents is also a LayeredWindowEvents.
    return std::make_unique<GtkLayeredWindow>(title, placement, events, &events);
}

GtkFixed* gtkOverlayOf(SkinWindow& window) {
    // A skin window of another implementation has no GTK overlay and gives null, as does one whose
    // window is gone; callers have to check.
    auto* own = dynamic_cast<GtkLayeredWindow*>(&window);
    return own ? own->overlay() : nullptr;
}

}  // namespace platform
