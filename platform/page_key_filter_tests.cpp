/*
 * Runs filterPageKey over a table of presses, each row naming the key for the failure message.
 */
#include "platform/page_key_filter.h"

#include <gtest/gtest.h>

namespace {

using platform::PageKeyPress;
using platform::PageKeyVerdict;
using Key = PageKeyPress::Key;

// The rows pair each swallowed press with close neighbours. F5 is swallowed with and without Ctrl,
// while N is swallowed only with Ctrl; Ctrl+C and Ctrl+Enter show that Ctrl alone is not enough to
// keep a press from the page.
TEST(PageKeyFilter, SwallowsReloadOpenPrintAndNewWindowOnly) {
    struct Case {
        const char* name;
        PageKeyPress press;
        PageKeyVerdict verdict;
    };
    const Case cases[] = {
        {"F5", {Key::kF5, 0, false}, PageKeyVerdict::kSwallow},
        {"Ctrl+F5", {Key::kF5, 0, true}, PageKeyVerdict::kSwallow},
        {"Ctrl+O", {Key::kLetter, 'O', true}, PageKeyVerdict::kSwallow},
        {"Ctrl+P", {Key::kLetter, 'P', true}, PageKeyVerdict::kSwallow},
        {"Ctrl+N", {Key::kLetter, 'N', true}, PageKeyVerdict::kSwallow},
        {"Ctrl+C", {Key::kLetter, 'C', true}, PageKeyVerdict::kToPage},
        {"Ctrl+A", {Key::kLetter, 'A', true}, PageKeyVerdict::kToPage},
        {"N alone", {Key::kLetter, 'N', false}, PageKeyVerdict::kToPage},
        {"Escape", {Key::kEscape, 0, false}, PageKeyVerdict::kToPage},
        {"Enter", {Key::kEnter, 0, false}, PageKeyVerdict::kToPage},
        {"Ctrl+Enter", {Key::kEnter, 0, true}, PageKeyVerdict::kToPage},
        {"other key", {Key::kOther, 0, false}, PageKeyVerdict::kToPage},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::filterPageKey(c.press), c.verdict) << c.name;
    }
}

}  // namespace
