/*
 * Makes the GTK desktop the one that openNativeDesktop gives the program.
 */
#include "platform/gtk/gtk_desktop.h"
#include "platform/native_desktop.h"

namespace platform {

std::unique_ptr<Desktop> openNativeDesktop(const std::string& programClass) {
    return openGtkDesktop(programClass);
}

}  // namespace platform
