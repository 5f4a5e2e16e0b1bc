/*
 * Turns progress into a list of pictures with positions and widths, without painting anything. The
 * bars' positions are counted from one x, the left edge of the overall frame, so the two bars move
 * together.
 */
#include "updater/splash_layout.h"

PictureSize splashPictureSize(SplashPictureId id) {
    switch (id) {
        case kOverallFrame:
            return {360, 28};
        case kOverallFill:
            return {305, 8};
        case kFileFill:
            return {225, 4};
        case kOverallHead:
            return {43, 15};
        case kFileHead:
            return {12, 4};
        case kFileFrame:
            return {280, 15};
        case kLogo:
            return {384, 145};
    }
    return {0, 0};
}

namespace {

int widthOf(SplashPictureId id) {
    return splashPictureSize(id).width;
}

void addFill(std::vector<PictureDraw>& draws, SplashPictureId id, int x, int y, uint32_t fill) {
    if (fill > 0) {
        draws.push_back({id, x, y, static_cast<int>(fill)});
    }
}

}  // namespace

ScreenPoint splashPosition(int workAreaWidth, int workAreaHeight) {
    return {(workAreaWidth - kSplashWidth) / 2, (workAreaHeight - kSplashHeight) / 2};
}

PictureDraw logoDraw() {
    // (520 - 384) / 2 = 68.
    return {kLogo, (kSplashWidth - widthOf(kLogo)) >> 1, 0, widthOf(kLogo)};
}

std::vector<PictureDraw> progressDraws(const UpdateProgress& progress) {
    std::vector<PictureDraw> draws;
    if (!progress.started()) {
        return draws;
    }
    const int x =
        static_cast<int>(static_cast<unsigned>(kSplashWidth - widthOf(kOverallFrame)) >> 1) + 5;
    // The frames overlap by three rows, as the first ends at 170 + 28 = 198 and the second starts
    // at 195, so their order decides which is on top.
    draws.push_back({kOverallFrame, x, 170, widthOf(kOverallFrame)});
    draws.push_back({kFileFrame, x + 40, 195, widthOf(kFileFrame)});

    const uint32_t fill = overallFill(progress, widthOf(kOverallFill));
    addFill(draws, kOverallFill, x + 28, 180, fill);
    if (!progress.complete()) {
        // The head's middle follows the fill's end: at x + fill + 7 and 43 wide, it is centred on
        // x + fill + 28.5, while the fill ends at x + fill + 28. Below 43 - 39 = 4 pixels of fill
        // it waits at x + 9.
        const bool atStart = fill < static_cast<uint32_t>(widthOf(kOverallHead) - 39);
        draws.push_back({kOverallHead, atStart ? x + 9 : x + static_cast<int>(fill) + 7, 176,
                         widthOf(kOverallHead)});
    }

    const uint32_t fill2 = fileFill(progress, widthOf(kFileFill));
    addFill(draws, kFileFill, x + 67, 203, fill2);
    // Depends on this file alone, so the file head can be gone while the overall head still shows.
    if (progress.filePercent != 100) {
        const bool atStart = fill2 < static_cast<uint32_t>(widthOf(kFileHead) - 7);
        draws.push_back({kFileHead, atStart ? x + 62 : x + static_cast<int>(fill2) + 56, 203,
                         widthOf(kFileHead)});
    }
    return draws;
}
