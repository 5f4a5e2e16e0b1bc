/*
 * Checks matchesGlob against a table of patterns and paths, with one parameterised test per row,
 * so another case needs just another row. The rows pin down that a pattern has to cover the whole
 * path unless it contains no slash, in which case the file name at any depth decides.
 */
#include "tools/publish/glob_pattern.h"

#include <gtest/gtest.h>

#include "tests/support/named_rows.h"

namespace {

struct GlobCase : NamedRow {
    const char* pattern;
    const char* path;
    bool matches;
};

void PrintTo(const GlobCase& row, std::ostream* out) {
    *out << row.name;
}

const GlobCase kCases[] = {
    {"ExactFileName", "VelaClient.exe", "VelaClient.exe", true},
    {"FileNameAtAnyDepth", "*.dll", "plugins/net/demo.dll", true},
    {"FileNameOnlyNotFolder", "plugins", "plugins/demo.dll", false},
    {"StarStaysInComponent", "data/*.pak", "data/maps/one.pak", false},
    {"StarInComponent", "data/*.pak", "data/one.pak", true},
    {"DoubleStarCrossesFolders", "data/**.pak", "data/maps/one.pak", true},
    {"DoubleStarWholeFolder", "plugins/**", "plugins/a/b.so", true},
    {"QuestionMarkOneCharacter", "a?c.txt", "abc.txt", true},
    {"QuestionMarkNotSeparator", "a?c", "a/c", false},
    {"CaseMatters", "*.DLL", "demo.dll", false},
    {"WholePathAnchored", "data/*.pak", "old/data/one.pak", false},
    {"StarMatchesNothing", "demo*.so", "demo.so", true},
    {"TrailingTextMustMatch", "*.pak", "one.pak.bak", false},
};

class MatchesGlob : public testing::TestWithParam<GlobCase> {};

TEST_P(MatchesGlob, DecidesLikeTheTable) {
    EXPECT_EQ(matchesGlob(GetParam().pattern, GetParam().path), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Patterns, MatchesGlob, testing::ValuesIn(kCases), RowName());

}  // namespace
