/*
 * Puts the program in the system tray through one of two backends and turns clicks and menu
 * choices into TrayIconEvents calls. createGtkTrayIcon asks the session bus once whether a
 * status-notifier watcher is present and builds IndicatorTray if so, XEmbedTray otherwise; the
 * choice is not revisited later. Both backends fill their menus through addMenuItem, which hands
 * the handlers a raw pointer to the events object, so that object has to outlive the tray.
 */
#include "platform/gtk/tray_gtk.h"

#include <libayatana-appindicator/app-indicator.h>

#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <string>

#include "platform/cairo/cairo_picture.h"

namespace platform {

namespace {

constexpr char kIndicatorId[] = "VelaLauncher";
constexpr char kIconName[] = "vela-launcher-tray";
constexpr char kStockIconName[] = "application-x-executable";
constexpr int kBusTimeoutMs = 1000;

// A session bus with a status-notifier host; without one an indicator
// would show nowhere. Only a bus the session names is asked: looking for one
// otherwise would start a bus of our own.
bool hasStatusNotifierWatcher() {
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
        return false;
    }
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) {
        return false;
    }
    // NameHasOwner only asks the bus daemon about the name and starts no service. The time-out
    // caps this call at one second, since it blocks the calling thread.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
        G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr);
    // Stays FALSE when the call fails or times out, so an unanswered question also leads to the
    // XEmbed icon.
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return owned;
}

// The caller owns the pixbuf and must unref it. Null comes back for a null icon or a failed
// conversion, and both trays then show the stock icon.
GdkPixbuf* pixbufOf(const Picture* icon) {
    return icon ? gdk_pixbuf_get_from_surface(cairoSurfaceOf(*icon), 0, 0, icon->width(),
                                              icon->height())
                : nullptr;
}

// The menu takes over the new item's floating reference, so callers may use the returned pointer
// but must not unref it.
GtkWidget* addMenuItem(GtkWidget* menu, const std::string& label, GCallback onActivate,
                       TrayIconEvents& events) {
    GtkWidget* item = gtk_menu_item_new_with_label(label.c_str());
    g_signal_connect(item, "activate", onActivate, &events);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    return item;
}

void restore(GtkMenuItem*, gpointer events) {
    static_cast<TrayIconEvents*>(events)->onTrayRestore();
}

void exitCommand(GtkMenuItem*, gpointer events) {
    static_cast<TrayIconEvents*>(events)->onTrayExit();
}

// The status-notifier tray reports no double-click, so its menu also
// carries the title, which brings the windows back (as a middle click does).
class IndicatorTray : public TrayIcon {
  public:
    IndicatorTray(const TrayIconSetup& setup, TrayIconEvents& events) {
        menu_ = gtk_menu_new();
        // Sinks the menu's floating reference, so this object holds one of its own until the
        // destructor drops it.
        g_object_ref_sink(menu_);
        GtkWidget* restoreItem = addMenuItem(menu_, setup.title, G_CALLBACK(restore), events);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), gtk_separator_menu_item_new());
        addMenuItem(menu_, setup.exitLabel, G_CALLBACK(exitCommand), events);
        gtk_widget_show_all(menu_);

        // Starts with the stock icon; useIconFile replaces it only once a picture file has been
        // written.
        indicator_ = app_indicator_new(kIndicatorId, kStockIconName,
                                       APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
        useIconFile(setup.icon);
        app_indicator_set_title(indicator_, setup.title.c_str());
        app_indicator_set_menu(indicator_, GTK_MENU(menu_));
        // A middle click activates the same item as a click in the menu, so both end in restore().
        app_indicator_set_secondary_activate_target(indicator_, restoreItem);
        app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
        g_signal_connect(indicator_, "connection-changed", G_CALLBACK(onConnection), this);
    }

    ~IndicatorTray() override {
        // Others may still hold the indicator after our unref, so the handler goes first;
        // otherwise onConnection could run with a dead pointer.
        g_signal_handlers_disconnect_by_data(indicator_, this);
        g_object_unref(indicator_);
        g_object_unref(menu_);
        // The folder is set as soon as it exists, even if saving the picture then failed. The file
        // goes first because g_rmdir removes only empty folders.
        if (!iconFolder_.empty()) {
            g_remove((iconFolder_ + "/" + kIconName + ".png").c_str());
            g_rmdir(iconFolder_.c_str());
        }
    }

    bool shown() const override { return connected_; }

  private:
    // The indicator names its icon; the host reads it from a file.
    void useIconFile(const Picture* icon) {
        GdkPixbuf* pixbuf = pixbufOf(icon);
        // The X letters are replaced to give a fresh folder, so two running instances never
        // overwrite each other's icon. If it cannot be made, the stock icon stays.
        gchar* folder = pixbuf ? g_dir_make_tmp("vela-tray-XXXXXX", nullptr) : nullptr;
        if (folder) {
            iconFolder_ = folder;
            g_free(folder);
            const std::string file = iconFolder_ + "/" + kIconName + ".png";
            if (gdk_pixbuf_save(pixbuf, file.c_str(), "png", nullptr, nullptr)) {
                // The host looks the icon up by name inside this path, which is why the name is
                // passed without the folder or ".png".
                app_indicator_set_icon_theme_path(indicator_, iconFolder_.c_str());
                app_indicator_set_icon_full(indicator_, kIconName, "");
            }
        }
        if (pixbuf) {
            g_object_unref(pixbuf);
        }
    }

    static void onConnection(AppIndicator*, gboolean connected, gpointer self) {
        static_cast<IndicatorTray*>(self)->connected_ = connected;
    }

    AppIndicator* indicator_ = nullptr;
    GtkWidget* menu_ = nullptr;
    std::string iconFolder_;
    // True until the first connection-changed signal says otherwise, so shown() answers yes right
    // after construction.
    bool connected_ = true;
};

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

// An XEmbed system-tray icon: a double-click brings the windows back, the
// right button opens the menu.
class XEmbedTray : public TrayIcon {
  public:
    XEmbedTray(const TrayIconSetup& setup, TrayIconEvents& events) : events_(events) {
        GdkPixbuf* pixbuf = pixbufOf(setup.icon);
        icon_ = pixbuf ? gtk_status_icon_new_from_pixbuf(pixbuf)
                       : gtk_status_icon_new_from_icon_name(kStockIconName);
        // The status icon keeps its own reference to the pixbuf, so ours can go at once.
        if (pixbuf) {
            g_object_unref(pixbuf);
        }
        gtk_status_icon_set_tooltip_text(icon_, setup.title.c_str());
        menu_ = gtk_menu_new();
        g_object_ref_sink(menu_);
        addMenuItem(menu_, setup.exitLabel, G_CALLBACK(exitCommand), events);
        gtk_widget_show_all(menu_);
        g_signal_connect(icon_, "button-press-event", G_CALLBACK(onPress), this);
    }

    ~XEmbedTray() override {
        g_signal_handlers_disconnect_by_data(icon_, this);
        gtk_status_icon_set_visible(icon_, FALSE);
        g_object_unref(icon_);
        gtk_widget_destroy(menu_);
        g_object_unref(menu_);
    }

    // Asked afresh on each call, unlike IndicatorTray, which remembers the last signal.
    bool shown() const override { return gtk_status_icon_is_embedded(icon_); }

  private:
    static gboolean onPress(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
        auto* self = static_cast<XEmbedTray*>(data);
        // GTK delivers the single presses of a double-click as GDK_BUTTON_PRESS before this event;
        // with the primary button those fall through to FALSE, so onTrayRestore runs once per
        // double-click.
        if (event->type == GDK_2BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
            self->events_.onTrayRestore();
            return TRUE;
        }
        if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_SECONDARY) {
            gtk_menu_popup_at_pointer(GTK_MENU(self->menu_), reinterpret_cast<GdkEvent*>(event));
            return TRUE;
        }
        return FALSE;
    }

    TrayIconEvents& events_;
    GtkStatusIcon* icon_ = nullptr;
    GtkWidget* menu_ = nullptr;
};

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace

std::unique_ptr<TrayIcon> createGtkTrayIcon(const TrayIconSetup& setup, TrayIconEvents& events) {
    if (hasStatusNotifierWatcher()) {
        return std::make_unique<IndicatorTray>(setup, events);
    }
    return std::make_unique<XEmbedTray>(setup, events);
}

}  // namespace platform
