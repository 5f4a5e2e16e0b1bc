/*
 * Runs numbered timers as GLib timeout sources, at most one per id. The map holds the source
 * behind each pending id, while GLib owns the callback's data and frees it through drop once the
 * source is gone. Expiries run inside the main loop, and a callback may stop or restart its own
 * timer.
 */
#include "platform/gtk/gtk_timers.h"

#include <glib.h>

#include <map>

namespace platform {

namespace {

class GtkTimers : public LoopTimers {
  public:
    // Pending sources carry a pointer to this object, so none may outlive it.
    ~GtkTimers() override {
        for (const auto& [id, timer] : running_) {
            g_source_remove(timer.source);
        }
    }

    void start(int id, int periodMs, Kind kind, std::function<void()> onExpiry) override {
        // Starting an id that is already running replaces its timer.
        stop(id);
        auto* expiry = new Expiry{this, id, kind, std::move(onExpiry)};
        const guint source = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(periodMs),
                                                &GtkTimers::fire, expiry, &GtkTimers::drop);
        running_[id] = {source};
    }

    void stop(int id) override {
        const auto found = running_.find(id);
        if (found != running_.end()) {
            // Copied out first, because erasing the entry invalidates found.
            const guint source = found->second.source;
            running_.erase(found);
            g_source_remove(source);
        }
    }

  private:
    struct Expiry {
        GtkTimers* owner;
        int id;
        Kind kind;
        std::function<void()> onExpiry;
    };
    struct Running {
        guint source;
    };

    // GLib keeps the data alive until this returns, even when the callback
    // stops or restarts its own timer.
    static gboolean fire(gpointer data) {
        auto* expiry = static_cast<Expiry*>(data);
        if (expiry->kind == Kind::kOnce) {
            // Forgotten before the callback runs: a restart inside it adds a new entry that must
            // survive, and a later stop must not remove a source that has already ended.
            expiry->owner->running_.erase(expiry->id);
        }
        const std::function<void()> onExpiry = expiry->onExpiry;
        const bool again = expiry->kind == Kind::kRepeating;
        onExpiry();
        // If a repeating timer stopped itself, its source is already destroyed and GLib ignores
        // the request to continue.
        return again ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }

    static void drop(gpointer data) { delete static_cast<Expiry*>(data); }

    std::map<int, Running> running_;
};

}  // namespace

std::unique_ptr<LoopTimers> createGtkTimers() {
    return std::make_unique<GtkTimers>();
}

}  // namespace platform
