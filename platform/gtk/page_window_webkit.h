#pragma once

#include <memory>

#include "platform/page_view.h"

namespace platform {

// Page windows on GTK 3 with WebKitGTK, the system's web engine. Needs the
// GTK desktop (gtk_desktop.h) to be open.
std::unique_ptr<PageWindowMaker> createWebKitPageWindowMaker();

}  // namespace platform
