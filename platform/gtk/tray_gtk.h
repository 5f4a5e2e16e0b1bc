/*
 * Declares the factory that picks a GTK tray backend.
 */
#pragma once

#include <memory>

#include "platform/tray.h"

namespace platform {

std::unique_ptr<TrayIcon> createGtkTrayIcon(const TrayIconSetup& setup, TrayIconEvents& events);

}  // namespace platform
