#pragma once

#include <memory>

#include "platform/desktop.h"

namespace platform {

// GTK 3 on the session's display; empty when no display can be opened. One
// per process: GTK keeps its state process-wide.
std::unique_ptr<Desktop> openGtkDesktop();

}  // namespace platform
