/*
 * Keeps a memory picture in step with the element lists and presents it to the window. A full draw
 * goes through render() and a button's state change through redraw(); both end in drawArea(),
 * which draws inside a clip. Pointer events enter at onPointer() and change button states, which
 * pick the face drawn next, while clicks leave as messages posted to the owner. attach() comes
 * before pointer events, which use the window and owner it stores; elements added earlier only
 * fill the lists.
 */
#include "launcher/skin/skin_layer.h"

#include <algorithm>

#include "platform/picture_drawing.h"

namespace {

// Ids whose buttons keep the arrow: the window's own settings and close.
bool keepsArrow(int32_t id) {
    return id == 1 || id == 2;
}

// Turns edges into origin and size: left 10, top 20, right 50, bottom 40 becomes 10, 20, 40 wide,
// 20 high.
platform::PixelRect pixelRect(const SkinRect& rect) {
    return {rect.left, rect.top, rect.width(), rect.height()};
}

// The part of clip left of column right.
platform::PixelRect cutAt(const platform::PixelRect& clip, int right) {
    // With clip.x 100 and width 50, right 120 leaves 20 columns, right 200 keeps all 50, and right
    // 90 gives -10, raised to 0.
    return {clip.x, clip.y, std::max(0, std::min(clip.width, right - clip.x)), clip.height};
}

// Where a point outside every element lies, after the pointer left.
constexpr int kOutside = -999;

}  // namespace

bool SkinLayer::attach(platform::SkinWindow& window, platform::PostTarget& owner, int width,
                       int height) {
    // Both are kept as plain pointers, not owned, so they must outlive their use here.
    window_ = &window;
    owner_ = &owner;
    picture_ = platform::createMemoryPicture(width, height);
    return picture_ != nullptr;
}

SkinImage& SkinLayer::addImage(const SkinRect& rect, int32_t imageId, int32_t id) {
    // Growing a deque at its end leaves references to earlier elements valid, so callers may keep
    // the one returned.
    SkinImage& image = imageList_.emplace_back(SkinImage{id, rect, images_.load(imageId), true});
    render();
    return image;
}

SkinButton& SkinLayer::addButton(const SkinRect& rect, int32_t normalId, int32_t hoverId,
                                 int32_t pressedId, int32_t id) {
    const SkinPicture normal = images_.load(normalId);
    // Without a normal picture the source is 0 by 0 for all three states, even if the other two
    // have pictures.
    const SkinRect whole{0, 0, normal ? normal->width() : 0, normal ? normal->height() : 0};
    return addButtonSliced(rect, normalId, whole, hoverId, whole, pressedId, whole, id);
}

SkinButton& SkinLayer::addButtonSliced(const SkinRect& rect, int32_t normalId,
                                       const SkinRect& normalSource, int32_t hoverId,
                                       const SkinRect& hoverSource, int32_t pressedId,
                                       const SkinRect& pressedSource, int32_t id) {
    SkinButton& button = buttons_.emplace_back();
    button.id = id;
    button.rect = rect;
    button.faces[kButtonNormal] = {images_.load(normalId), normalSource};
    button.faces[kButtonHover] = {images_.load(hoverId), hoverSource};
    button.faces[kButtonPressed] = {images_.load(pressedId), pressedSource};
    render();
    return button;
}

SkinText& SkinLayer::addText(int32_t id, int32_t x, int32_t y, const std::string& text,
                             const std::string& font, uint32_t argb, int32_t size) {
    // Nothing is drawn here; the text shows up with the next draw that covers it.
    return texts_.emplace_back(SkinText{id, x, y, text, font, size, argb, true, std::nullopt});
}

void SkinLayer::render() {
    if (!picture_) {
        return;
    }
    drawArea({0, 0, picture_->width(), picture_->height()});
    window_->present(*picture_);
}

// The area is cleared first: pictures with soft edges drawn again and again
// over themselves would grow opaque.
void SkinLayer::drawArea(const SkinRect& area) {
    // All lists are walked even for a small area, so whatever overlaps it is restored in the right
    // stacking order.
    const platform::PixelRect clip = pixelRect(area);
    platform::clearArea(*picture_, clip);
    for (const SkinImage& image : imageList_) {
        if (image.visible && image.image) {
            platform::drawPicturePart(*picture_, *image.image, image.rect.left, image.rect.top,
                                      {0, 0, image.rect.width(), image.rect.height()}, clip);
        }
    }
    for (const SkinButton& button : buttons_) {
        // The state indexes the three faces below, and owners can write it directly, so values
        // outside 0 to 2 are skipped.
        if (!button.enabled || button.state < kButtonNormal || button.state > kButtonPressed) {
            continue;
        }
        const SkinButton::Face& face = button.faces[button.state];
        if (face.image) {
            platform::drawPicturePart(*picture_, *face.image, button.rect.left, button.rect.top,
                                      pixelRect(face.source), clip);
        }
    }
    for (const SkinText& text : texts_) {
        if (text.visible) {
            // A width narrows the clip, not the text: x 40 with width 100 cuts at column 140.
            platform::drawText(*picture_, text.text, {text.font, text.size, text.argb, true},
                               text.x, text.y,
                               text.width ? cutAt(clip, text.x + *text.width) : clip);
        }
    }
}

void SkinLayer::redraw(const SkinButton& button) {
    if (!picture_) {
        return;
    }
    // Only the button's rectangle is drawn anew; the rest of the picture still holds the last
    // draw.
    drawArea(button.rect);
    window_->present(*picture_);
}

void SkinLayer::onPointer(const platform::PointerEvent& event) {
    switch (event.kind) {
        case platform::PointerEvent::Kind::kPress:
            press(event.x, event.y, event.screenX, event.screenY);
            break;
        case platform::PointerEvent::Kind::kRelease:
            release(event.x, event.y);
            break;
        case platform::PointerEvent::Kind::kMove:
            move(event.x, event.y, event.screenX, event.screenY);
            break;
        case platform::PointerEvent::Kind::kLeave:
            // A point no element is expected to cover ends any hover through the normal move path.
            move(kOutside, kOutside, event.screenX, event.screenY);
            break;
    }
}

void SkinLayer::press(int x, int y, int screenX, int screenY) {
    // With a height of 50, y 49 starts a drag and y 50 doesn't. A button inside the zone is still
    // pressed as well.
    if (dragZoneHeight_ != 0 && y < dragZoneHeight_) {
        dragging_ = true;
        dragAnchorX_ = screenX;
        dragAnchorY_ = screenY;
    }
    for (SkinButton& button : buttons_) {
        if (button.enabled && button.rect.contains(x, y)) {
            button.state = kButtonPressed;
            redraw(button);
        }
    }
}

void SkinLayer::release(int x, int y) {
    dragging_ = false;
    for (SkinButton& button : buttons_) {
        // The pressed state, not the position, decides the click; the position only picks the
        // state that follows.
        if (!button.enabled || button.state != kButtonPressed) {
            continue;
        }
        button.state = button.rect.contains(x, y) ? kButtonHover : kButtonNormal;
        redraw(button);
        postClick(button.id);
    }
    // Images keep no pressed state, so a release over one is enough, wherever the press began.
    for (const SkinImage& image : imageList_) {
        if (image.visible && image.rect.contains(x, y)) {
            postClick(image.id);
        }
    }
}

void SkinLayer::move(int x, int y, int screenX, int screenY) {
    if (dragZoneHeight_ != 0 && dragging_) {
        dragTo(screenX, screenY);
    }
    platform::CursorShape cursor = platform::CursorShape::kArrow;
    for (SkinButton& button : buttons_) {
        if (!button.enabled) {
            continue;
        }
        if (button.rect.contains(x, y)) {
            if (!keepsArrow(button.id)) {
                cursor = platform::CursorShape::kHand;
            }
            if (button.state == kButtonNormal) {
                button.state = kButtonHover;
                redraw(button);
            }
        } else if (button.state == kButtonHover) {
            // Only hover falls back to normal. A pressed button keeps its state when the pointer
            // moves off, which lets release() find it.
            button.state = kButtonNormal;
            redraw(button);
        }
    }
    showCursor(cursor);
}

void SkinLayer::dragTo(int screenX, int screenY) {
    const platform::ScreenRect frame = window_->frame();
    // Screen coordinates are used because window ones shift as the window moves. Frame x 100,
    // anchor 300 and pointer 310 give 110; the anchor then becomes 310, or the next move would add
    // the same 10 again.
    window_->moveTo(frame.x + screenX - dragAnchorX_, frame.y + screenY - dragAnchorY_);
    dragAnchorX_ = screenX;
    dragAnchorY_ = screenY;
}

void SkinLayer::showCursor(platform::CursorShape shape) {
    // Moves come often, so the window is told only when the shape changes.
    if (shape != cursor_) {
        cursor_ = shape;
        window_->setCursor(shape);
    }
}

void SkinLayer::postClick(int32_t id) {
    if (id != 0) {
        owner_->post(SKIN_CLICK_MSG, static_cast<uintptr_t>(id), 0);
    }
}

SkinImage* SkinLayer::findImage(int32_t id) {
    for (SkinImage& image : imageList_) {
        // The first match in the order added wins if ids repeat.
        if (image.id == id) {
            return &image;
        }
    }
    return nullptr;
}

SkinButton* SkinLayer::findButton(int32_t id) {
    for (SkinButton& button : buttons_) {
        // Disabled buttons are found too, so an owner can enable them again.
        if (button.id == id) {
            return &button;
        }
    }
    return nullptr;
}
