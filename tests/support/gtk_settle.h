#pragma once

#include <gtk/gtk.h>

#include <functional>

// Lets GTK map and paint until the condition holds (X has no "painted now"
// event); false after two seconds.
inline bool settleUntil(const std::function<bool()>& condition) {
    for (int round = 0; round < 200; ++round) {
        gdk_display_sync(gdk_display_get_default());
        while (gtk_events_pending()) {
            gtk_main_iteration();
        }
        if (condition()) {
            return true;
        }
        g_usleep(10000);
    }
    return false;
}
