#include <windows.h>
// The shell's calls after the Windows types.
#include <shlobj.h>

#include "platform/folder_widgets.h"
#include "platform/win32/folder_widgets_win32.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_desktop.h"

namespace platform::win32 {

namespace {

constexpr int kFieldId = 1006;

// A read-only edit control in a small window of its own, owned by the skin
// window: a layered window cannot show child controls, and an owned window
// stays above its owner and is minimised and restored with it.
class Win32TextFieldWindow : public TextFieldWindow {
  public:
    Win32TextFieldWindow(HWND owner, const ScreenRect& rect, int leftMargin, int topMargin) {
        RECT ownerFrame{};
        ::GetWindowRect(owner, &ownerFrame);
        window_ =
            ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP,
                              ownerFrame.left + rect.x, ownerFrame.top + rect.y, rect.width,
                              rect.height, owner, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        if (!window_) {
            return;
        }
        field_ = ::CreateWindowExW(
            0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL | ES_READONLY, 0,
            0, rect.width, rect.height, window_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFieldId)), ::GetModuleHandleW(nullptr),
            nullptr);
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
            font_ = ::CreateFontIndirectW(&metrics.lfMessageFont);
            ::SendMessageW(field_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        }
        // The text sits where the skin's frame around the box expects it;
        // after the font, which resets the text's rectangle.
        RECT format{leftMargin, topMargin, rect.width, rect.height};
        ::SendMessageW(field_, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
    }
    ~Win32TextFieldWindow() override {
        if (window_) {
            ::DestroyWindow(window_);
        }
        if (font_) {
            ::DeleteObject(font_);
        }
    }
    Win32TextFieldWindow(const Win32TextFieldWindow&) = delete;
    Win32TextFieldWindow& operator=(const Win32TextFieldWindow&) = delete;

    bool ok() const { return field_ != nullptr; }

    void setText(const std::string& text) override {
        ::SetWindowTextW(field_, widen(text).c_str());
    }
    void moveTo(int x, int y) override {
        ::SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void show() override { ::ShowWindow(window_, SW_SHOWNOACTIVATE); }
    void hide() override { ::ShowWindow(window_, SW_HIDE); }

  private:
    HWND window_ = nullptr;
    HWND field_ = nullptr;
    HFONT font_ = nullptr;
};

class Win32FolderWidgets : public FolderWidgets {
  public:
    std::unique_ptr<TextFieldWindow> createTextFieldWindow(SkinWindow& owner,
                                                           const ScreenRect& rect, int leftMargin,
                                                           int topMargin) override {
        HWND ownerWindow = windowHandleOf(owner);
        if (!ownerWindow) {
            return nullptr;
        }
        auto field =
            std::make_unique<Win32TextFieldWindow>(ownerWindow, rect, leftMargin, topMargin);
        if (!field->ok()) {
            return nullptr;
        }
        return field;
    }

    // Only folders of the file system: a virtual place has no path to
    // install into.
    std::optional<std::string> chooseFolder(const std::string& title) override {
        const std::wstring wideTitle = widen(title);
        BROWSEINFOW browse{};
        browse.hwndOwner = ::GetActiveWindow();
        browse.lpszTitle = wideTitle.c_str();
        browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
        PIDLIST_ABSOLUTE picked = ::SHBrowseForFolderW(&browse);
        if (!picked) {
            return std::nullopt;
        }
        wchar_t path[MAX_PATH] = {};
        const bool hasPath = ::SHGetPathFromIDListW(picked, path) != 0;
        ::CoTaskMemFree(picked);
        if (!hasPath) {
            return std::nullopt;
        }
        return narrow(path);
    }
};

}  // namespace

std::unique_ptr<FolderWidgets> createFolderWidgets() {
    return std::make_unique<Win32FolderWidgets>();
}

}  // namespace platform::win32
