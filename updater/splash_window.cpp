/*
 * Builds the splash from a painter and then a window, so missing pictures end the attempt before a
 * window is made. Each change is painted into the painter's picture first and then presented to
 * the window.
 */
#include "updater/splash_window.h"

#include "updater/updater_constants.h"

std::unique_ptr<SplashWindow> SplashWindow::create(platform::Desktop& desktop,
                                                   platform::LayeredWindowEvents& events) {
    std::unique_ptr<SplashWindow> splash(new SplashWindow);
    splash->painter_ = SplashPainter::create();
    if (!splash->painter_) {
        return nullptr;
    }
    const platform::ScreenRect area = desktop.workArea();
    const ScreenPoint at = splashPosition(area.width, area.height);
    splash->window_ = desktop.createLayeredWindow(
        kWindowTitle, {at.x, at.y, kSplashWidth, kSplashHeight}, events);
    if (!splash->window_) {
        return nullptr;
    }
    splash->painter_->paintLogo();
    splash->window_->present(splash->picture());
    return splash;
}

void SplashWindow::show(const UpdateProgress& progress) {
    // Until a file has been announced, the logo that create() presented stays as it is.
    if (progress.started()) {
        painter_->paintProgress(progress);
        window_->present(picture());
    }
}
