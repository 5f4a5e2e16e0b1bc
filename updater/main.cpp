// VelaUpdate: brings the game files in its own folder up to the channel's
// version, then starts the game client. With a display it shows the splash;
// without one it takes the same road and reports on standard error.
#include "base/paths.h"
#include "platform/display.h"
#include "platform/native_desktop.h"
#include "updater/updater_constants.h"
#include "updater/updater_entry.h"

int main(int argc, char** argv) {
    std::unique_ptr<platform::Desktop> desktop =
        platform::hasDisplay() ? platform::openNativeDesktop(kWindowClassName) : nullptr;
    const UpdaterWindow::Road road =
        desktop ? UpdaterWindow::Road::kSplash : UpdaterWindow::Road::kTerminal;
    if (!desktop) {
        desktop = platform::createHeadlessDesktop();
    }
    return runUpdater(*desktop, road, programFolder(), parameterString(argc, argv));
}
