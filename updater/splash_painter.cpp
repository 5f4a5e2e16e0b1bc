/*
 * Decodes the built-in pictures once, then paints whatever draws the layout lists, in their order.
 * A painter exists only when its pictures and its memory picture do, so painting needs no checks.
 */
#include "updater/splash_painter.h"

#include "updater/splash_pictures.h"

namespace {

// Must name each id the layout can draw: paint() looks them up with at(), which throws for a
// missing one.
constexpr SplashPictureId kAllPictures[] = {kOverallFrame, kOverallFill, kFileFill, kOverallHead,
                                            kFileHead,     kFileFrame,   kLogo};

}  // namespace

std::unique_ptr<SplashPainter> SplashPainter::create() {
    // The constructor is private, which std::make_unique could not call.
    std::unique_ptr<SplashPainter> painter(new SplashPainter);
    for (SplashPictureId id : kAllPictures) {
        std::span<const uint8_t> png = splashPictureFile(std::to_string(id) + ".png");
        auto picture = platform::decodePng(png.data(), png.size());
        if (!picture) {
            return nullptr;
        }
        painter->pictures_[id] = std::move(picture);
    }
    painter->picture_ = platform::createMemoryPicture(kSplashWidth, kSplashHeight);
    return painter->picture_ ? std::move(painter) : nullptr;
}

void SplashPainter::paintLogo() {
    paint(logoDraw());
}

void SplashPainter::paintProgress(const UpdateProgress& progress) {
    for (const PictureDraw& draw : progressDraws(progress)) {
        paint(draw);
    }
}

void SplashPainter::paint(const PictureDraw& draw) {
    const platform::Picture& picture = *pictures_.at(draw.id);
    picture_->draw(picture, draw.x, draw.y, draw.width, picture.height());
}
