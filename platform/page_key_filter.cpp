/*
 * Sorts key presses without keeping state between calls.
 */
#include "platform/page_key_filter.h"

namespace platform {

PageKeyVerdict filterPageKey(const PageKeyPress& press) {
    if (press.key == PageKeyPress::Key::kF5) {
        return PageKeyVerdict::kSwallow;
    }
    // The letter counts only for kLetter presses, and without Ctrl it goes to the page.
    if (press.ctrl && press.key == PageKeyPress::Key::kLetter &&
        (press.letter == 'O' || press.letter == 'P' || press.letter == 'N')) {
        return PageKeyVerdict::kSwallow;
    }
    return PageKeyVerdict::kToPage;
}

}  // namespace platform
