#pragma once

#include <memory>

#include "platform/desktop.h"
#include "updater/splash_painter.h"

// The splash on the screen: the logo from the start, the two bars once files
// are fetched. Loop thread only.
class SplashWindow {
  public:
    // Centred on the work area and showing the logo; empty when the window
    // or its pictures cannot be made.
    static std::unique_ptr<SplashWindow> create(platform::Desktop& desktop,
                                                platform::LayeredWindowEvents& events);

    // A redraw; nothing before the first file.
    void show(const UpdateProgress& progress);
    // The window's events hear of it.
    void destroy() { window_->destroy(); }

    const platform::MemoryPicture& picture() const { return painter_->picture(); }

  private:
    SplashWindow() = default;

    std::unique_ptr<SplashPainter> painter_;
    std::unique_ptr<platform::LayeredWindow> window_;
};
