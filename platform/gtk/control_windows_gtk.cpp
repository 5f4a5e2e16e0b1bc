/*
 * Forwards each request for a control window to the GTK function that makes or runs it, so that
 * callers need only the ControlWindowMaker interface. The maker keeps no state of its own.
 */
#include "platform/gtk/control_windows_gtk.h"

#include "platform/gtk/exit_prompt_gtk.h"
#include "platform/gtk/speed_settings_gtk.h"
#include "platform/gtk/tray_gtk.h"

namespace platform {

namespace {

class GtkControlWindowMaker : public ControlWindowMaker {
  public:
    // The form goes on by reference, because the check box and the limit text come back to the
    // caller in it.
    bool runSpeedSettings(SpeedSettingsForm& form) override { return runGtkSpeedSettings(form); }
    std::unique_ptr<ExitPromptWindow> createExitPrompt(const ExitPromptForm& form,
                                                       ExitPromptEvents& events) override {
        return createGtkExitPrompt(form, events);
    }
    std::unique_ptr<TrayIcon> createTrayIcon(const TrayIconSetup& setup,
                                             TrayIconEvents& events) override {
        return createGtkTrayIcon(setup, events);
    }
};

}  // namespace

std::unique_ptr<ControlWindowMaker> createGtkControlWindowMaker() {
    return std::make_unique<GtkControlWindowMaker>();
}

}  // namespace platform
