/*
 * Stands in for a window and a post target by turning calls into public fields and a message list
 * that tests read directly. Nothing is drawn or delivered.
 */
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/skin_window.h"
#include "platform/window_post.h"

// A skin window without a screen: it remembers what it was asked.
class FakeSkinWindow : public platform::SkinWindow {
  public:
    // The picture itself is not kept, so pixels have to be checked on whatever drew it.
    void present(const platform::MemoryPicture&) override { ++presents; }
    void destroy() override { destroyed = true; }
    void setCursor(platform::CursorShape shape) override { cursor = shape; }
    void setIcon(const platform::Picture&) override { hasIcon = true; }
    platform::ScreenRect frame() const override { return at; }
    void moveTo(int x, int y) override {
        at.x = x;
        at.y = y;
    }
    void show() override { visible = true; }
    void hide() override { visible = false; }
    void minimize() override { minimized = true; }
    // Undoes both hide and minimize, whereas show leaves a minimized window minimized.
    void raise() override {
        visible = true;
        minimized = false;
    }

    // The corner is off the origin, so mixing up window and screen coordinates shows in a test.
    platform::ScreenRect at{100, 50, 982, 633};
    int presents = 0;
    bool destroyed = false;
    bool hasIcon = false;
    bool visible = false;
    bool minimized = false;
    platform::CursorShape cursor = platform::CursorShape::kArrow;
};

// Keeps what was posted, for the test to read or deliver.
class PostLog : public platform::PostTarget {
  public:
    struct Message {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    void post(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        messages.push_back({message, wParam, lParam});
    }
    // Keeps the posting order and repeats: two clicks on 7 give {7, 7}.
    std::vector<uintptr_t> clickedIds(uint32_t clickMessage) const {
        std::vector<uintptr_t> ids;
        for (const Message& message : messages) {
            if (message.message == clickMessage) {
                ids.push_back(message.wParam);
            }
        }
        return ids;
    }

    std::vector<Message> messages;
};
