/*
 * Checks the text rules in both directions. A table of typed texts goes through fromText, one
 * named test per row, and a plain test covers the two output forms and the way back from grouped
 * text to the number.
 */
#include "launcher/ui/speed_limit_rules.h"

#include <gtest/gtest.h>

#include "tests/support/named_rows.h"

namespace {

struct TextRow : NamedRow {
    const char* text;
    uint32_t kb;
};

class SpeedLimitFromText : public ::testing::TestWithParam<TextRow> {};

TEST_P(SpeedLimitFromText, Reads) {
    EXPECT_EQ(SpeedLimitRules::fromText(GetParam().text), GetParam().kb) << GetParam().text;
}

// The rows sit on the edges of the rules: 99,999 is the largest value kept and 100000 the first
// one capped. "-5" gives the cap while "-0" stays 0, because the sign only counts for a nonzero
// number.
INSTANTIATE_TEST_SUITE_P(
    Rows, SpeedLimitFromText,
    ::testing::Values(TextRow{"Plain", "200", 200}, TextRow{"Grouped", "1,000", 1000},
                      TextRow{"CommasAnywhere", ",9,,9,", 99},
                      TextRow{"LargestKept", "99,999", 99999},
                      TextRow{"FirstCapped", "100000", 99999}, TextRow{"FarAbove", "150000", 99999},
                      TextRow{"TooLongForAnyInteger", "123456789012345678901234567890", 99999},
                      TextRow{"Negative", "-5", 99999}, TextRow{"NegativeZero", "-0", 0},
                      TextRow{"PlusSign", "+42", 42}, TextRow{"LeadingBlanks", "  7", 7},
                      TextRow{"LeadingNumberOnly", "12abc", 12}, TextRow{"NotANumber", "abc", 0},
                      TextRow{"Empty", "", 0}, TextRow{"BlankThenLetters", " KB", 0},
                      TextRow{"Zero", "0", 0}, TextRow{"LeadingZeros", "000123", 123}),
    RowName());

TEST(SpeedLimitText, GroupsThousandsForTheSettingsField) {
    EXPECT_EQ(SpeedLimitRules::groupedText(0), "0");
    EXPECT_EQ(SpeedLimitRules::groupedText(200), "200");
    EXPECT_EQ(SpeedLimitRules::groupedText(1000), "1,000");
    EXPECT_EQ(SpeedLimitRules::groupedText(99999), "99,999");
    // Round trip: 12345 is shown as "12,345", and reading that drops the comma again.
    EXPECT_EQ(SpeedLimitRules::fromText(SpeedLimitRules::groupedText(12345)), 12345u);
    EXPECT_EQ(SpeedLimitRules::plainText(1000), "1000");
}

}  // namespace
