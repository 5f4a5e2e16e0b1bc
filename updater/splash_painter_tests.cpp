/*
 * Checks the splash picture by single pixels. The built-in PNGs are first measured against the
 * layout; then each fixture test gets a fresh painter showing the logo alone and may ask it for
 * progress. Several probes lie one pixel outside an expected area, so a small shift or overflow
 * there fails. Pixels are packed 32-bit values with alpha in the top byte and red in the next.
 */
#include "updater/splash_painter.h"

#include <gtest/gtest.h>

#include "updater/splash_pictures.h"

namespace {

uint32_t alphaOf(uint32_t pixel) {
    return pixel >> 24;
}

uint32_t redOf(uint32_t pixel) {
    return (pixel >> 16) & 0xFF;
}

TEST(SplashPainter, BuiltInPicturesHaveTheLayoutSizes) {
    for (int id = kOverallFrame; id <= kLogo; ++id) {
        std::span<const uint8_t> png = splashPictureFile(std::to_string(id) + ".png");
        auto picture = platform::decodePng(png.data(), png.size());
        // A failed decode ends the test here, because the next checks dereference the picture.
        ASSERT_TRUE(picture) << id;
        const PictureSize size = splashPictureSize(static_cast<SplashPictureId>(id));
        EXPECT_EQ(picture->width(), size.width) << id;
        EXPECT_EQ(picture->height(), size.height) << id;
    }
    EXPECT_TRUE(splashPictureFile("136.png").empty());
}

class SplashPainterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        painter_ = SplashPainter::create();
        // A fatal failure here keeps the test body from running with a null painter.
        ASSERT_TRUE(painter_);
        painter_->paintLogo();
    }
    uint32_t at(int x, int y) const { return painter_->picture().pixel(x, y); }

    std::unique_ptr<SplashPainter> painter_;
};

TEST_F(SplashPainterTest, LogoAloneAtTheTopCentre) {
    EXPECT_EQ(painter_->picture().width(), 520);
    EXPECT_EQ(painter_->picture().height(), 380);
    // The logo's glow reaches its middle; everything outside 68..451 x 0..144 is clear.
    EXPECT_GT(alphaOf(at(260, 72)), 0u);
    for (auto [x, y] : {std::pair{0, 0}, {67, 72}, {452, 72}, {260, 145}, {260, 185}, {519, 379}}) {
        EXPECT_EQ(at(x, y), 0u) << x << "," << y;
    }
}

TEST_F(SplashPainterTest, BarsWhereTheLayoutPutsThem) {
    // A file count of 0 means not started, so the 50 percent must draw nothing.
    painter_->paintProgress({0, 0, 50});
    EXPECT_EQ(at(260, 185), 0u) << "nothing before the first file";

    // File 2 of 4 at 50% is 1.5 of 4 steps, so 37.5% of the overall bar is filled.
    painter_->paintProgress({4, 2, 50});
    // Overall fill from x 113, 114 wide; the track beyond it is dark and opaque.
    EXPECT_EQ(alphaOf(at(120, 184)), 255u);
    EXPECT_GT(redOf(at(120, 184)), 200u);
    EXPECT_EQ(alphaOf(at(300, 184)), 255u);
    EXPECT_LT(redOf(at(300, 184)), 60u);
    // File fill from x 152, 112 wide, rows 203 to 206.
    EXPECT_GT(redOf(at(160, 204)), 200u);
    EXPECT_LT(redOf(at(290, 204)), 60u);
    // Outside the frames (x 85..444, y 170..209) the picture stays clear.
    for (auto [x, y] : {std::pair{84, 184}, {445, 184}, {260, 211}, {260, 300}}) {
        EXPECT_EQ(at(x, y), 0u) << x << "," << y;
    }
}

}  // namespace
