#pragma once

#include <deque>
#include <memory>

#include "launcher/skin/skin_elements.h"
#include "launcher/skin/skin_images.h"
#include "platform/skin_window.h"
#include "platform/window_post.h"

// Posted to the owner when an element is clicked: wParam the element id,
// lParam 0 (1 when the tray menu sends it).
constexpr uint32_t SKIN_CLICK_MSG = platform::kUserMessageBase + 100;

// Everything the user sees in a skinned window: three element lists drawn in
// order (images, then buttons, then texts; later entries over earlier ones)
// into the window's memory picture, and the pointer turned into hover, press,
// drag and click. A button's click is posted on release when the press began
// on it, wherever the release happens. Loop thread only.
//
// The owner changes elements in place (they never move in memory) and then
// calls render().
class SkinLayer {
  public:
    explicit SkinLayer(SkinImages& images) : images_(images) {}

    // The window to draw and the owner to tell of clicks. The memory picture
    // takes the window's size. False when it cannot be made.
    bool attach(platform::SkinWindow& window, platform::PostTarget& owner, int width, int height);
    // Pressing above this many pixels from the top drags the window; 0: never.
    void setDragZoneHeight(int32_t height) { dragZoneHeight_ = height; }

    // The add functions of images and buttons render at their end.
    SkinImage& addImage(const SkinRect& rect, int32_t imageId, int32_t id);
    // Each state draws the whole of its picture (all three the normal one's size).
    SkinButton& addButton(const SkinRect& rect, int32_t normalId, int32_t hoverId,
                          int32_t pressedId, int32_t id);
    SkinButton& addButtonSliced(const SkinRect& rect, int32_t normalId,
                                const SkinRect& normalSource, int32_t hoverId,
                                const SkinRect& hoverSource, int32_t pressedId,
                                const SkinRect& pressedSource, int32_t id);
    SkinText& addText(int32_t id, int32_t x, int32_t y, const std::string& text,
                      const std::string& font, uint32_t argb, int32_t size);

    // Everything, then the window shows it.
    void render();
    void onPointer(const platform::PointerEvent& event);

    SkinImage* findImage(int32_t id);
    SkinButton* findButton(int32_t id);
    std::deque<SkinText>& texts() { return texts_; }
    const platform::MemoryPicture* picture() const { return picture_.get(); }

  private:
    void press(int x, int y, int screenX, int screenY);
    void release(int x, int y);
    void move(int x, int y, int screenX, int screenY);
    void dragTo(int screenX, int screenY);
    void showCursor(platform::CursorShape shape);
    void drawArea(const SkinRect& area);
    void redraw(const SkinButton& button);
    void postClick(int32_t id);

    SkinImages& images_;
    platform::SkinWindow* window_ = nullptr;
    platform::PostTarget* owner_ = nullptr;
    std::unique_ptr<platform::MemoryPicture> picture_;
    std::deque<SkinImage> imageList_;
    std::deque<SkinButton> buttons_;
    std::deque<SkinText> texts_;
    int32_t dragZoneHeight_ = 0;
    bool dragging_ = false;
    int dragAnchorX_ = 0;
    int dragAnchorY_ = 0;
    platform::CursorShape cursor_ = platform::CursorShape::kArrow;
};
