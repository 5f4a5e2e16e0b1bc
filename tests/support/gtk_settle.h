#pragma once

#include <gtk/gtk.h>

#include <functional>

// Lets GTK map and paint until the condition holds (X has no "painted now"
// event); false after `rounds` of about 10 ms each, two seconds unless told.
inline bool settleUntil(const std::function<bool()>& condition, int rounds = 200) {
    for (int round = 0; round < rounds; ++round) {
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
