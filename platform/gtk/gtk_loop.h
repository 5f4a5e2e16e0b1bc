#pragma once

#include <glib.h>

#include <atomic>
#include <memory>

#include "platform/ui_loop.h"

namespace platform {

// The GLib main loop of the default context, which GTK's windows use.
class GtkLoop : public UiLoop {
  public:
    GtkLoop();
    ~GtkLoop() override;

    void post(std::function<void()> task) override;
    int run() override;
    void quit(int exitCode) override;

  private:
    struct Posted;
    static gboolean runPosted(gpointer data);
    static void dropPosted(gpointer data);

    GMainLoop* loop_;
    // Shared with queued tasks, which may outlive the loop object: once set,
    // they are dropped.
    std::shared_ptr<std::atomic<bool>> gone_;
    int exitCode_ = 0;
};

}  // namespace platform
