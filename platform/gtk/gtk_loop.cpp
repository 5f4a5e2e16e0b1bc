#include "platform/gtk/gtk_loop.h"

namespace platform {

struct GtkLoop::Posted {
    std::function<void()> task;
    std::shared_ptr<std::atomic<bool>> gone;
};

GtkLoop::GtkLoop()
    : loop_(g_main_loop_new(nullptr, FALSE)), gone_(std::make_shared<std::atomic<bool>>(false)) {}

GtkLoop::~GtkLoop() {
    gone_->store(true);
    // Frees what is still queued; the tasks see the flag and do nothing.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_main_loop_unref(loop_);
}

// g_idle_add_full is safe from any thread and wakes the loop's thread.
void GtkLoop::post(std::function<void()> task) {
    g_idle_add_full(G_PRIORITY_DEFAULT, &GtkLoop::runPosted, new Posted{std::move(task), gone_},
                    &GtkLoop::dropPosted);
}

gboolean GtkLoop::runPosted(gpointer data) {
    auto* posted = static_cast<Posted*>(data);
    if (!posted->gone->load()) {
        posted->task();
    }
    return G_SOURCE_REMOVE;
}

void GtkLoop::dropPosted(gpointer data) {
    delete static_cast<Posted*>(data);
}

int GtkLoop::run() {
    g_main_loop_run(loop_);
    return exitCode_;
}

void GtkLoop::quit(int exitCode) {
    exitCode_ = exitCode;
    g_main_loop_quit(loop_);
}

}  // namespace platform
