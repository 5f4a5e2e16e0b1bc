/*
 * Checks the built-in pictures through the same lookup and PNG decoder that a program would use.
 * One table of ids, sizes and opacity drives both the parameterised size test and the loop over
 * opaque buttons; separate tests cover the dark panel behind the page and ids without a picture.
 */
#include "launcher/pictures/launcher_pictures.h"

#include <gtest/gtest.h>

#include <ostream>

#include "launcher/pictures/window_layout.h"
#include "platform/picture.h"

#include "tests/support/named_rows.h"

namespace {

// One expected picture; the inherited name labels it in test output.
struct PictureRow : NamedRow {
    int id;
    int width;
    int height;
    // Buttons are repainted state over state without clearing, so they must
    // cover their whole place.
    bool opaque;
};

// The ids and sizes mirror what addAll in make_launcher_pictures.cpp draws, so a picture added or
// resized there needs its row changed here. Pictures drawn with addOver are the ones marked
// opaque.
const PictureRow kPictures[] = {
    {"windowIcon", 128, 256, 256, false},
    {"downloadNow", 162, 226, 70, true},
    {"downloadNowHover", 163, 226, 70, true},
    {"close", 164, 42, 30, true},
    {"minimise", 165, 42, 30, true},
    {"startGame", 166, 226, 70, true},
    {"startGameHover", 167, 226, 70, true},
    {"continueDownload", 169, 226, 70, true},
    {"continueDownloadHover", 170, 226, 70, true},
    {"pause", 171, 226, 70, true},
    {"pauseHover", 172, 226, 70, true},
    {"settings", 173, 42, 30, true},
    {"pathFrame", 174, 660, 36, false},
    {"browse", 175, 21, 19, true},
    {"closeHover", 180, 42, 30, true},
    {"minimiseHover", 181, 42, 30, true},
    {"settingsHover", 182, 42, 30, true},
    {"progressTrack", 183, 660, 12, false},
    {"progressFill", 184, 660, 12, false},
    {"browseHover", 186, 21, 19, true},
    {"checkBox", 188, 18, 18, false},
    {"checkMark", 199, 13, 11, false},
    {"gift", 200, 30, 30, true},
    {"giftHover", 201, 30, 30, true},
    {"arrow", 202, 10, 11, false},
    {"arrowBase", 203, 18, 6, false},
    {"rewardTip", 204, 298, 91, false},
    {"background", 208, 982, 633, false},
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the row's bytes.
void PrintTo(const PictureRow& row, std::ostream* out) {
    *out << row.name;
}

class LauncherPictureTest : public testing::TestWithParam<PictureRow> {};

TEST_P(LauncherPictureTest, DecodesAtItsSize) {
    const PictureRow& row = GetParam();
    std::span<const uint8_t> png = launcherPicture(row.id);
    auto picture = platform::decodePng(png.data(), png.size());
    // Stops here on a failed decode, since the size checks dereference the picture.
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), row.width);
    EXPECT_EQ(picture->height(), row.height);
}

INSTANTIATE_TEST_SUITE_P(All, LauncherPictureTest, testing::ValuesIn(kPictures), RowName());

TEST(LauncherPictures, ButtonsCoverTheirPlace) {
    for (const PictureRow& row : kPictures) {
        if (!row.opaque) {
            continue;
        }
        // Names the picture in any failure below; the pixel message gives only coordinates.
        SCOPED_TRACE(row.name);
        std::span<const uint8_t> png = launcherPicture(row.id);
        auto picture = platform::decodePng(png.data(), png.size());
        ASSERT_TRUE(picture);
        auto canvas = platform::createMemoryPicture(row.width, row.height);
        canvas->draw(*picture, 0, 0, row.width, row.height);
        for (int y = 0; y < row.height; ++y) {
            for (int x = 0; x < row.width; ++x) {
                // The top byte is alpha. The first pixel that is not fully opaque ends the whole
                // test, so later rows go unchecked until it passes.
                ASSERT_EQ(canvas->pixel(x, y) >> 24, 0xFFu) << "at " << x << ", " << y;
            }
        }
    }
}

// A page that leaves its background clear shows the backdrop through its
// text: nothing brighter than the panel's dark may lie there.
TEST(LauncherPictures, TheBackdropUnderThePageIsAPlainDarkPanel) {
    std::span<const uint8_t> png = launcherPicture(208);
    auto picture = platform::decodePng(png.data(), png.size());
    ASSERT_TRUE(picture);
    auto canvas = platform::createMemoryPicture(picture->width(), picture->height());
    canvas->draw(*picture, 0, 0, picture->width(), picture->height());
    // Starts from the box in window_layout.h, which pageFrame also draws from, so moving the page
    // moves the tested area too.
    const int left = static_cast<int>(kPageBox.x);
    const int top = static_cast<int>(kPageBox.y);
    for (int y = top; y < top + static_cast<int>(kPageBox.h); ++y) {
        for (int x = left; x < left + static_cast<int>(kPageBox.w); ++x) {
            const uint32_t pixel = canvas->pixel(x, y);
            // The shifts pick the three colour bytes and leave out alpha. A channel of 0.10, the
            // panel's brightest before its veil, is about 25 and passes the limit of 32.
            for (int shift : {0, 8, 16}) {
                ASSERT_LT((pixel >> shift) & 0xFF, 0x20u) << "at " << x << ", " << y;
            }
        }
    }
}

TEST(LauncherPictures, UnknownIdsAreEmpty) {
    // Covers zero, a gap between used ids, and the first id past the last picture.
    EXPECT_TRUE(launcherPicture(0).empty());
    EXPECT_TRUE(launcherPicture(129).empty());
    EXPECT_TRUE(launcherPicture(209).empty());
}

}  // namespace
