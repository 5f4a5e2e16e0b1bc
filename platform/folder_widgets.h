#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/skin_window.h"

// The desktop's pieces for choosing a folder: a one-line, read-only text
// field laid over a program's skin window, staying on it wherever it goes,
// and the desktop's folder chooser. Loop thread only.
namespace platform {

class TextFieldWindow {
  public:
    virtual ~TextFieldWindow() = default;
    virtual void setText(const std::string& text) = 0;
    // Screen position of its top-left corner, told whenever the owner
    // moves; a backend whose field goes with its owner by itself ignores it.
    virtual void moveTo(int x, int y) = 0;
    // Shown above the window it lies over.
    virtual void show() = 0;
    virtual void hide() = 0;
};

class FolderWidgets {
  public:
    virtual ~FolderWidgets() = default;
    // At rect in owner's pixels, hidden at first; its text starts
    // leftMargin pixels in and topMargin pixels down. Lives no longer than
    // the owner's object. Empty when it cannot be made.
    virtual std::unique_ptr<TextFieldWindow> createTextFieldWindow(SkinWindow& owner,
                                                                   const ScreenRect& rect,
                                                                   int leftMargin,
                                                                   int topMargin) = 0;
    // Returns when the person has chosen or cancelled: the folder's path, or
    // nothing when cancelled or when the choice is not a folder on a disk.
    virtual std::optional<std::string> chooseFolder(const std::string& title) = 0;
};

// GTK 3's entry and file chooser; the GTK desktop must be open.
std::unique_ptr<FolderWidgets> createGtkFolderWidgets();

}  // namespace platform
