/*
 * Drives a skin layer with made-up pointer events against a window and a post target that merely
 * record, then checks button states, posted click ids, the cursor, the window's position and
 * single pixels of the layer's picture. The fixture attaches one 200 by 150 layer per test and
 * feeds it solid pictures made from small ids. The references that the add calls return are used
 * for the rest of a test: states are read through them, and fields are written directly, with a
 * render call before pixels are checked.
 */
#include "launcher/skin/skin_layer.h"

#include <gtest/gtest.h>

#include "launcher/testing/fake_skin_window.h"
#include "launcher/testing/test_pictures.h"

namespace {

using platform::CursorShape;
using platform::PointerEvent;
using Kind = platform::PointerEvent::Kind;

constexpr int32_t kRed = 1;
constexpr int32_t kGreen = 2;
constexpr int32_t kBlue = 3;
constexpr int32_t kHalfWhite = 4;

// The coloured faces are 40 by 20, exactly the size of a button at {10, 10, 50, 30}, whose
// rectangle is given by its edges. An id outside the four gives null, the case of a missing
// picture.
std::unique_ptr<platform::Picture> testPicture(int32_t id) {
    switch (id) {
        case kRed:
            return solidPicture(40, 20, 0xFFFF0000);
        case kGreen:
            return solidPicture(40, 20, 0xFF00FF00);
        case kBlue:
            return solidPicture(40, 20, 0xFF0000FF);
        case kHalfWhite:
            return solidPicture(100, 100, 0x80FFFFFF);
    }
    return nullptr;
}

class SkinLayerTest : public ::testing::Test {
  protected:
    // EXPECT_TRUE and not ASSERT_TRUE, because a fatal assertion returns from a void function and
    // cannot be used in a constructor.
    SkinLayerTest() { EXPECT_TRUE(skin.attach(window, owner, 200, 150)); }

    void pointer(Kind kind, int x, int y) {
        // Screen coordinates follow the window's current corner: with the window at 100, 50 the
        // point 20, 20 becomes 120, 70.
        skin.onPointer({kind, x, y, window.at.x + x, window.at.y + y});
    }
    std::vector<uintptr_t> clicks() const { return owner.clickedIds(SKIN_CLICK_MSG); }
    uint32_t pixel(int x, int y) const { return skin.picture()->pixel(x, y); }

    // The pictures come before the layer because the layer is constructed from them. Window and
    // owner are ready too when the constructor's body attaches them.
    SkinImages images{&testPicture};
    SkinLayer skin{images};
    FakeSkinWindow window;
    PostLog owner;
};

TEST_F(SkinLayerTest, TheSameIdGivesTheSamePictureAndAMissingOneStaysMissing) {
    EXPECT_EQ(images.load(kRed).get(), images.load(kRed).get());
    EXPECT_EQ(images.load(99), nullptr);
    // Asked a second time because a remembered miss must also read as null.
    EXPECT_EQ(images.load(99), nullptr);
}

TEST_F(SkinLayerTest, PressMoveOutReleaseReturnsToNormalAndStillClicks) {
    SkinButton& button = skin.addButton({10, 10, 50, 30}, kRed, kGreen, kBlue, 7);
    pointer(Kind::kMove, 20, 20);
    EXPECT_EQ(button.state, kButtonHover);
    pointer(Kind::kPress, 20, 20);
    EXPECT_EQ(button.state, kButtonPressed);
    // This point is outside the button, yet the press holds, and the release there still posts id
    // 7: where the press began decides the click.
    pointer(Kind::kMove, 150, 100);
    EXPECT_EQ(button.state, kButtonPressed);
    pointer(Kind::kRelease, 150, 100);
    EXPECT_EQ(button.state, kButtonNormal);
    EXPECT_EQ(clicks(), std::vector<uintptr_t>{7});
}

TEST_F(SkinLayerTest, ReleaseInsideLeavesTheButtonHovered) {
    SkinButton& button = skin.addButton({10, 10, 50, 30}, kRed, kGreen, kBlue, 7);
    pointer(Kind::kPress, 20, 20);
    pointer(Kind::kRelease, 21, 21);
    EXPECT_EQ(button.state, kButtonHover);
    EXPECT_EQ(clicks(), std::vector<uintptr_t>{7});
}

TEST_F(SkinLayerTest, APressInTheDragBandMovesTheWindowAndTheButtonStillClicks) {
    skin.setDragZoneHeight(115);
    SkinButton& button = skin.addButton({10, 10, 50, 30}, kRed, kGreen, kBlue, 3);
    // The window point stays at 20, 20 because the window travels with the pointer; only the
    // screen point moves, by 135 - 120 = 15 and 65 - 70 = -5. The move in between catches offsets
    // that pile up: adding 10 and then the full 15 would end at 125.
    skin.onPointer({Kind::kPress, 20, 20, 120, 70});
    skin.onPointer({Kind::kMove, 20, 20, 130, 75});
    skin.onPointer({Kind::kMove, 20, 20, 135, 65});
    EXPECT_EQ(window.at.x, 100 + 15);
    EXPECT_EQ(window.at.y, 50 - 5);
    EXPECT_EQ(button.state, kButtonPressed);
    skin.onPointer({Kind::kRelease, 20, 20, 135, 65});
    skin.onPointer({Kind::kMove, 20, 20, 150, 90});
    EXPECT_EQ(window.at.x, 115) << "the release ends the drag";
    EXPECT_EQ(clicks(), std::vector<uintptr_t>{3});
}

TEST_F(SkinLayerTest, APressBelowTheBandDoesNotDrag) {
    skin.setDragZoneHeight(115);
    // At y 120 the press misses the 115 high band, so 40 pixels of screen movement leave the
    // window alone.
    skin.onPointer({Kind::kPress, 20, 120, 120, 170});
    skin.onPointer({Kind::kMove, 20, 120, 160, 170});
    EXPECT_EQ(window.at.x, 100);
}

TEST_F(SkinLayerTest, HiddenImagesDisabledButtonsAndIdZeroNeverClick) {
    // This image fills the whole layer, so the releases below land on it too, and the empty click
    // list also proves that id 0 posts nothing.
    skin.addImage({0, 0, 200, 150}, kHalfWhite, 0);
    SkinImage& hidden = skin.addImage({0, 0, 100, 100}, kRed, 9);
    hidden.visible = false;
    SkinButton& disabled = skin.addButton({10, 10, 50, 30}, kRed, kGreen, kBlue, 5);
    disabled.enabled = false;
    skin.addImage({60, 60, 100, 80}, kGreen, 13);

    pointer(Kind::kMove, 20, 20);
    EXPECT_EQ(disabled.state, kButtonNormal);
    pointer(Kind::kPress, 20, 20);
    pointer(Kind::kRelease, 20, 20);
    EXPECT_TRUE(clicks().empty());
    EXPECT_EQ(window.cursor, CursorShape::kArrow);

    // Images react on release only, whatever was pressed.
    pointer(Kind::kRelease, 70, 70);
    EXPECT_EQ(clicks(), std::vector<uintptr_t>{13});
}

TEST_F(SkinLayerTest, LeavingReturnsHoverToNormalButKeepsAPress) {
    SkinButton& hovered = skin.addButton({10, 10, 50, 30}, kRed, kGreen, kBlue, 4);
    SkinButton& pressed = skin.addButton({10, 40, 50, 60}, kRed, kGreen, kBlue, 5);
    pointer(Kind::kMove, 20, 20);
    pointer(Kind::kLeave, 20, 20);
    EXPECT_EQ(hovered.state, kButtonNormal);
    EXPECT_EQ(window.cursor, CursorShape::kArrow);

    pointer(Kind::kPress, 20, 50);
    pointer(Kind::kLeave, 20, 50);
    EXPECT_EQ(pressed.state, kButtonPressed);
    // The release lies outside the whole 200 by 150 layer and must still reach the pressed button.
    pointer(Kind::kRelease, 300, 300);
    EXPECT_EQ(pressed.state, kButtonNormal);
    EXPECT_EQ(clicks(), std::vector<uintptr_t>{5});
}

TEST_F(SkinLayerTest, TheHandShowsOverButtonsButNotOverOneAndTwo) {
    struct Row {
        const char* name;
        int32_t id;
        CursorShape cursor;
    };
    const Row rows[] = {
        {"close", 1, CursorShape::kArrow},
        {"settings", 2, CursorShape::kArrow},
        {"minimise", 3, CursorShape::kHand},
        {"hot area", 21, CursorShape::kHand},
    };
    // Only the id differs between rows, so the id alone decides the cursor. A fresh layer and
    // window keep one row's cursor out of the next.
    for (const Row& row : rows) {
        SkinImages rowImages{&testPicture};
        SkinLayer rowSkin{rowImages};
        FakeSkinWindow rowWindow;
        ASSERT_TRUE(rowSkin.attach(rowWindow, owner, 100, 100));
        rowSkin.addButtonSliced({10, 10, 50, 30}, kRed, {}, kRed, {}, kRed, {}, row.id);
        rowSkin.onPointer({Kind::kMove, 20, 20, 0, 0});
        EXPECT_EQ(rowWindow.cursor, row.cursor) << row.name;
        // Moving off the button must take the hand back.
        rowSkin.onPointer({Kind::kMove, 80, 80, 0, 0});
        EXPECT_EQ(rowWindow.cursor, CursorShape::kArrow) << row.name;
    }
}

TEST_F(SkinLayerTest, DrawsImagesThenButtonsThenTextsAndKeepsAlpha) {
    skin.addImage({0, 0, 100, 100}, kHalfWhite, 0);
    // Only the image's top-left part of the rectangle's size is drawn.
    skin.addImage({120, 0, 140, 10}, kRed, 0);
    SkinButton& button = skin.addButton({10, 10, 50, 30}, kRed, kGreen, kBlue, 4);
    SkinButton& hotArea = skin.addButtonSliced({60, 10, 90, 30}, kRed, {}, kRed, {}, kRed, {}, 21);
    (void)hotArea;

    // The source is 0x80FFFFFF; premultiplied, each colour channel becomes 0xFF * 0x80 / 0xFF =
    // 0x80.
    EXPECT_EQ(pixel(5, 5), 0x80808080u) << "half white, premultiplied";
    EXPECT_EQ(pixel(150, 100), 0u) << "nothing there";
    EXPECT_EQ(pixel(125, 5), 0xFFFF0000u);
    EXPECT_EQ(pixel(125, 15), 0u) << "below the image's rectangle";
    EXPECT_EQ(pixel(20, 20), 0xFFFF0000u) << "normal face over the image";
    EXPECT_EQ(pixel(70, 20), 0x80808080u) << "an empty face draws nothing";

    pointer(Kind::kMove, 20, 20);
    EXPECT_EQ(pixel(20, 20), 0xFF00FF00u) << "hover face";
    pointer(Kind::kPress, 20, 20);
    EXPECT_EQ(pixel(20, 20), 0xFF0000FFu) << "pressed face";
    button.enabled = false;
    skin.render();
    EXPECT_EQ(pixel(20, 20), 0x80808080u) << "a disabled button is not drawn";

    // Each render has to start from an empty picture: blending the half white over itself once
    // would already raise alpha from 0x80 to about 0xC0.
    for (int i = 0; i < 5; ++i) {
        skin.render();
    }
    EXPECT_EQ(pixel(5, 5), 0x80808080u) << "alpha does not build up";
}

TEST_F(SkinLayerTest, TextsAreDrawnOverEverythingWhileVisible) {
    skin.addImage({0, 0, 100, 100}, kHalfWhite, 0);
    SkinText& text = skin.addText(176, 4, 40, "安装至:", "微软雅黑", 0xFFFFFFFF, 14);
    skin.render();
    int opaque = 0;
    for (int y = 40; y < 60; ++y) {
        for (int x = 4; x < 60; ++x) {
            // The backdrop's alpha is 0x80, so a full 0xFF can only come from the text. The check
            // below asks for a minimum because the exact count depends on the font that draws it.
            opaque += pixel(x, y) >> 24 == 0xFF;
        }
    }
    EXPECT_GT(opaque, 20) << "glyph pixels";
    EXPECT_EQ(pixel(80, 80), 0x80808080u);

    text.visible = false;
    skin.render();
    for (int y = 40; y < 60; ++y) {
        for (int x = 4; x < 60; ++x) {
            // ASSERT stops at the first wrong pixel instead of reporting up to 56 * 20 = 1120 of
            // them.
            ASSERT_EQ(pixel(x, y), 0x80808080u);
        }
    }
}

}  // namespace
