/*
 * Runs wrapText over a table in which each row holds one input and the exact lines expected,
 * newlines included. One parameterized test serves all rows, so a new case needs only a new row.
 */
#include "base/text_wrap.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/named_rows.h"

namespace {

struct WrapRow : NamedRow {
    std::string text;
    const char* indent;
    size_t width;
    std::string lines;
};

// 37 + 1 + 36 columns; an indent of 6 makes exactly 80.
const std::string k74Columns = std::string(37, 'a') + " " + std::string(36, 'b');

// In the wide row, 4 + 1 + 4 columns fill 9 of 10, and another wide character would need 11.
const WrapRow kWraps[] = {
    {"ExactFitStaysOnOneLine", k74Columns, "      ", 80, "      " + k74Columns + "\n"},
    {"OneColumnMoreBreaks", k74Columns + "b", "      ", 80,
     "      " + std::string(37, 'a') + "\n      " + std::string(37, 'b') + "\n"},
    {"LongWordKeepsALineOfItsOwn", "see http://127.0.0.1:8080/a/long/path now", "  ", 20,
     "  see\n  http://127.0.0.1:8080/a/long/path\n  now\n"},
    {"NewlinesAndRunsOfSpacesAreOneBreak", "client's\n      folder,  then deleted", "  ", 80,
     "  client's folder, then deleted\n"},
    {"WideCharactersBreakBetweenThem", "更新 中文中文中文", "", 10, "更新 中文\n中文中文\n"},
    {"NoWordsNoLines", " \n ", "  ", 80, ""},
};

class WrapText : public testing::TestWithParam<WrapRow> {};

TEST_P(WrapText, BreaksAtWordsWithinTheWidth) {
    EXPECT_EQ(wrapText(GetParam().text, GetParam().indent, GetParam().width), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Rows, WrapText, testing::ValuesIn(kWraps), RowName());

}  // namespace
