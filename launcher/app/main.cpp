// VelaLauncher: downloads the full game client and starts it. It needs a
// screen: without one it says so and ends.
#include <cstdio>

#include "base/paths.h"
#include "launcher/app/launcher_app.h"
#include "platform/display.h"
#include "platform/gtk/control_windows_gtk.h"
#include "platform/folder_widgets.h"
#include "platform/gtk/gtk_desktop.h"
#include "platform/gtk/page_window_webkit.h"

namespace {

constexpr char kWindowClassName[] = "VelaLauncher";

// The arguments after the program name, joined by single blanks: the
// platform passes one command line, a shell may have split it.
std::string commandLineOf(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        text += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<platform::SkinDesktop> desktop =
        platform::hasDisplay() ? platform::openGtkSkinDesktop(kWindowClassName) : nullptr;
    if (!desktop) {
        std::fputs("VelaLauncher needs a graphical display (DISPLAY or WAYLAND_DISPLAY).\n",
                   stderr);
        return 1;
    }
    const std::unique_ptr<platform::PageWindowMaker> pageWindows =
        platform::createWebKitPageWindowMaker();
    const std::unique_ptr<platform::ControlWindowMaker> controls =
        platform::createGtkControlWindowMaker();
    const std::unique_ptr<platform::FolderWidgets> folderWidgets =
        platform::createGtkFolderWidgets();
    return runLauncher(*desktop, programFolder(), commandLineOf(argc, argv), "", pageWindows.get(),
                       controls.get(), folderWidgets.get());
}
