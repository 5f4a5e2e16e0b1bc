#pragma once

#include <map>
#include <memory>

#include "platform/picture.h"
#include "updater/splash_layout.h"

// Paints the splash into its memory picture. The picture is never cleared:
// each redraw paints frames, fills and heads over the last one, and the
// frames' opaque tracks cover what the last heads left.
class SplashPainter {
  public:
    // Empty when a built-in picture does not decode.
    static std::unique_ptr<SplashPainter> create();

    // At creation: the logo on a transparent picture.
    void paintLogo();
    // A redraw for this progress; nothing before the first file.
    void paintProgress(const UpdateProgress& progress);

    const platform::MemoryPicture& picture() const { return *picture_; }

  private:
    SplashPainter() = default;
    void paint(const PictureDraw& draw);

    std::map<SplashPictureId, std::unique_ptr<platform::Picture>> pictures_;
    std::unique_ptr<platform::MemoryPicture> picture_;
};
