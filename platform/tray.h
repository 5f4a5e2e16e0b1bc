#pragma once

#include <string>

#include "platform/picture.h"

namespace platform {

// Told on the loop thread.
class TrayIconEvents {
  public:
    // The person asked for the program's windows back (a double-click).
    virtual void onTrayRestore() = 0;
    // The menu's exit item.
    virtual void onTrayExit() = 0;

  protected:
    ~TrayIconEvents() = default;
};

struct TrayIconSetup {
    // The tip; also the menu item that brings the windows back where the
    // tray cannot report a double-click.
    std::string title;
    // May be null: the tray then shows a stock icon.
    const Picture* icon = nullptr;
    std::string exitLabel;
};

// The program's icon in the desktop's tray for as long as it lives. Loop
// thread only.
class TrayIcon {
  public:
    virtual ~TrayIcon() = default;
    // False while no tray shows it (the desktop has none, or not yet): the
    // program then needs another way back to its windows and out.
    virtual bool shown() const = 0;
};

}  // namespace platform
