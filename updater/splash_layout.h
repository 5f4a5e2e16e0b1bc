#pragma once

#include <cstdint>
#include <vector>

#include "updater/update_progress.h"

// Where the splash window stands and where its pictures go. Every picture is
// drawn at its natural height; fills are stretched to the width given.

enum SplashPictureId : int {
    kOverallFrame = 129,
    kOverallFill = 130,
    kFileFill = 131,
    kOverallHead = 132,
    kFileHead = 133,
    kFileFrame = 134,
    kLogo = 135,
};

struct PictureSize {
    int width;
    int height;
};

// The sizes the layout is built for; the embedded pictures have them.
PictureSize splashPictureSize(SplashPictureId id);

constexpr int kSplashWidth = 520;
constexpr int kSplashHeight = 380;

struct PictureDraw {
    SplashPictureId id;
    int x;
    int y;
    int width;

    bool operator==(const PictureDraw&) const = default;
};

struct ScreenPoint {
    int x;
    int y;

    bool operator==(const ScreenPoint&) const = default;
};

// Centred in the work area's size (not offset by its origin), truncating
// toward zero.
ScreenPoint splashPosition(int workAreaWidth, int workAreaHeight);

// Top centre of the window.
PictureDraw logoDraw();

// The bars for this progress, in painting order; nothing before the first
// file. Empty fills are left out.
std::vector<PictureDraw> progressDraws(const UpdateProgress& progress);
