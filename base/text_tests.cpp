/*
 * Pins the edge cases of the string helpers: empty pieces, a missing separator, blank text,
 * differing lengths and bad digits. Each test calls the helpers directly on literals and needs no
 * setup.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, SplitTextKeepsInnerEmptyPiecesAndDropsAnEmptyTail) {
    EXPECT_EQ(splitText("a,,b,", ","), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(splitText("a::b", "::"), (std::vector<std::string>{"a", "b"}));
    // No separator is found and the rest is empty, so nothing is pushed at all.
    EXPECT_TRUE(splitText("", ",").empty());
}

TEST(Text, SplitFirstChangesNothingWithoutTheSeparator) {
    std::string text = "key=value=x";
    std::string head = "untouched";
    // Only the first of the two '=' is cut at; the second stays in the rest.
    EXPECT_TRUE(splitFirst(text, "=", head));
    EXPECT_EQ(head, "key");
    EXPECT_EQ(text, "value=x");
    std::string plain = "plain";
    EXPECT_FALSE(splitFirst(plain, "=", head));
    EXPECT_EQ(plain, "plain");
    // Still the head of the earlier call, since a failed split leaves it alone.
    EXPECT_EQ(head, "key");
}

TEST(Text, TrimSpacesLeavesTabs) {
    std::string text = "  \tx y\t  ";
    trimSpaces(text);
    EXPECT_EQ(text, "\tx y\t");
    std::string blank = "   ";
    trimSpaces(blank);
    EXPECT_EQ(blank, "");
}

TEST(Text, CaseHelpers) {
    EXPECT_TRUE(equalsNoCase("Content-Length", "content-LENGTH"));
    EXPECT_FALSE(equalsNoCase("abc", "abcd"));
    std::string text = "MiXeD 1";
    toLowerInPlace(text);
    EXPECT_EQ(text, "mixed 1");
}

TEST(Text, ParseHexTable) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // "1f;x" shows that the digits before a bad character are dropped too, and "FFFFFFFF" that the
    // top bit becomes the sign.
    const Case cases[] = {
        {"1f40", 8000}, {"-10", -16}, {"1f;x", 0}, {"", 0}, {"FFFFFFFF", -1}, {"A", 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseHex(c.text), c.value) << c.text;
    }
}

TEST(Text, FormatStringCutsAt1023Characters) {
    EXPECT_EQ(formatString("%s-%d", "a", 7), "a-7");
    EXPECT_EQ(formatString("%s", std::string(2000, 'z').c_str()).size(), 1023u);
}

}  // namespace
