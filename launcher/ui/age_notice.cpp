/*
 * Turns the built-in notice into a string without the line ends at its end.
 */
#include "launcher/ui/age_notice.h"

std::string ageNoticeText() {
    const std::span<const uint8_t> bytes = launcherTextFile("age_notice.txt");
    std::string text(bytes.begin(), bytes.end());
    // "a\r\n\n" becomes "a"; line ends inside the text stay.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}
