#pragma once

#include <memory>

#include "platform/skin_window.h"

namespace platform {

// Timers of GLib's default main context.
std::unique_ptr<LoopTimers> createGtkTimers();

}  // namespace platform
