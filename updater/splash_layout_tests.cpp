/*
 * Pins the splash geometry to exact pixels: the bars for chosen progress values, the logo and the
 * window's position. A last test covers how UpdateProgress takes in a new file. Changing a picture
 * size or an offset in the layout means working these numbers out again.
 */
#include "updater/splash_layout.h"

#include <gtest/gtest.h>

namespace {

// The frames stand at X = (520 - 360) / 2 + 5 = 85.
constexpr PictureDraw kFrames[] = {{kOverallFrame, 85, 170, 360}, {kFileFrame, 125, 195, 280}};

// Both frames come first whenever anything is drawn, and the comparison includes the order.
std::vector<PictureDraw> framesAnd(std::initializer_list<PictureDraw> rest) {
    std::vector<PictureDraw> draws(std::begin(kFrames), std::end(kFrames));
    draws.insert(draws.end(), rest);
    return draws;
}

TEST(SplashLayout, ProgressDrawsFollowTheBars) {
    struct Case {
        const char* name;
        UpdateProgress progress;
        std::vector<PictureDraw> draws;
    };
    // Progress is given as file count, file index and percent. For {4, 2, 50} one file is worth
    // 305 / 4 = 76.25 pixels, so 1.5 files give 114 and put the overall head at 85 + 114 + 7 =
    // 206. Half of 225 gives a file fill of 112 and a file head at 85 + 112 + 56 = 253. The rows
    // with 100 and 76 files give fills of 3 and 4 pixels, either side of the point where the
    // overall head starts to move.
    const Case cases[] = {
        {"percent before any file draws nothing", {0, 0, 40}, {}},
        {"first file at 0: heads at the start, no fills",
         {3, 1, 0},
         framesAnd({{kOverallHead, 94, 176, 43}, {kFileHead, 147, 203, 12}})},
        {"file 2 of 4 at half: overall 1.5 steps of 76.25",
         {4, 2, 50},
         framesAnd({{kOverallFill, 113, 180, 114},
                    {kOverallHead, 206, 176, 43},
                    {kFileFill, 152, 203, 112},
                    {kFileHead, 253, 203, 12}})},
        {"overall head stays at the start below 4 pixels",
         {100, 2, 0},
         framesAnd({{kOverallFill, 113, 180, 3},
                    {kOverallHead, 94, 176, 43},
                    {kFileHead, 147, 203, 12}})},
        {"overall head follows from 4 pixels",
         {76, 2, 0},
         framesAnd({{kOverallFill, 113, 180, 4},
                    {kOverallHead, 96, 176, 43},
                    {kFileHead, 147, 203, 12}})},
        {"a finished file that is not the last keeps the overall head",
         {2, 1, 100},
         framesAnd({{kOverallFill, 113, 180, 152},
                    {kOverallHead, 244, 176, 43},
                    {kFileFill, 152, 203, 225}})},
        {"last file finished: full fills, no heads",
         {2, 2, 100},
         framesAnd({{kOverallFill, 113, 180, 305}, {kFileFill, 152, 203, 225}})},
        {"stray index 0 and percent past 100 stay inside the frames",
         {3, 0, 250},
         framesAnd({{kOverallFill, 113, 180, 152},
                    {kOverallHead, 244, 176, 43},
                    {kFileFill, 152, 203, 225},
                    {kFileHead, 366, 203, 12}})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progressDraws(c.progress), c.draws) << c.name;
    }
}

TEST(SplashLayout, LogoAtTheTopCentre) {
    // The parentheses keep the macro from splitting its argument at the commas between the braces.
    EXPECT_EQ(logoDraw(), (PictureDraw{kLogo, 68, 0, 384}));
}

TEST(SplashLayout, WindowCentredInTheWorkArea) {
    EXPECT_EQ(splashPosition(1024, 768), (ScreenPoint{252, 194}));
    // An odd remainder rounds down: (741 - 380) / 2 = 180.
    EXPECT_EQ(splashPosition(1024, 741), (ScreenPoint{252, 180}));
    // A work area smaller than the window gives negative positions. -19 / 2 is -9 by division,
    // where a right shift would give -10.
    EXPECT_EQ(splashPosition(501, 300), (ScreenPoint{-9, -40}));
}

TEST(UpdateProgress, MessageTwoSplitsCountAndIndexAndRestartsTheFile) {
    UpdateProgress progress;
    progress.setFilePercent(40);
    EXPECT_FALSE(progress.started());
    // The count is in the upper 16 bits and the index in the lower 16. The 40 percent set before
    // must not carry over to the new file.
    progress.startFile(5 * 65536 + 3);
    EXPECT_EQ(progress.fileCount, 5u);
    EXPECT_EQ(progress.fileIndex, 3u);
    EXPECT_EQ(progress.filePercent, 0u);
}

}  // namespace
