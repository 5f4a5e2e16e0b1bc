// VelaUpdate: brings the game files in its own folder up to the channel's
// version, then starts the game client. With a display it shows the splash;
// without one it takes the same road and reports on standard error.
#include <cstdio>
#include <cstring>

#include "base/paths.h"
#include "platform/command_line.h"
#include "platform/display.h"
#include "platform/native_desktop.h"
#include "platform/own_command_line.h"
#include "updater/updater_constants.h"
#include "updater/updater_entry.h"
#include "updater/updater_help.h"

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUpdaterHelpText, stdout);
        return 0;
    }
    std::unique_ptr<platform::Desktop> desktop =
        platform::hasDisplay() ? platform::openNativeDesktop(kWindowClassName) : nullptr;
    const UpdaterWindow::Road road =
        desktop ? UpdaterWindow::Road::kSplash : UpdaterWindow::Road::kTerminal;
    if (!desktop) {
        desktop = platform::createHeadlessDesktop();
    }
    // Where the system hands over one command line, its parameters pass on
    // to the client unchanged, quotes included.
    const std::optional<std::string> commandLine = platform::ownCommandLine();
    const std::string startParam =
        commandLine ? platform::parametersAfterProgram(*commandLine) : parameterString(argc, argv);
    return runUpdater(*desktop, road, programFolder(), startParam);
}
