#pragma once

namespace platform {

// A key press on its way to a page, in the terms the filter needs.
struct PageKeyPress {
    enum class Key { kF5, kEscape, kEnter, kLetter, kOther };
    Key key = Key::kOther;
    // 'A' to 'Z' for kLetter, whatever the shift state.
    char letter = 0;
    bool ctrl = false;
};

enum class PageKeyVerdict { kToPage, kSwallow };

// Which key presses a page view hands to its page. Reload (F5), open, print
// and new window (Ctrl with O, P or N) are not the page's to trigger inside
// the program; everything else, Ctrl+C, Escape and Enter among them, goes to
// the page, and the window around it does not act on them. The verdict
// depends on the press alone, so an engine that delivers a press twice gets
// the same answer both times.
PageKeyVerdict filterPageKey(const PageKeyPress& press);

}  // namespace platform
