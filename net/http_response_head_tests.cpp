/*
 * Checks the response head parsers with tables of lines, one parameterized suite for each of the
 * status line, Content-Length, chunk size and Content-Range, and one plain test for splitting
 * header lines. A row holds the input and the expected result, and RowName labels it in the test
 * output. Many rows sit in pairs on both sides of a boundary, so a changed limit or a looser check
 * shows up as a named failure.
 */
#include "net/http_response_head.h"

#include <gtest/gtest.h>

#include "tests/support/named_rows.h"

namespace {

struct StatusCase : NamedRow {
    const char* line;
    int32_t code;
    const char* failure;  // null when accepted
};

class ParseStatusLine : public testing::TestWithParam<StatusCase> {};

TEST_P(ParseStatusLine, AcceptsOnlyHttp1WithReasonSpace) {
    const StatusCase& c = GetParam();
    StatusLine status = parseStatusLine(c.line);
    EXPECT_EQ(status.code, c.code);
    // EXPECT_STREQ takes null pointers: null equals only null, so an accepted line with any
    // failure text would fail here.
    EXPECT_STREQ(status.failure, c.failure);
}

// EmptyReason and NoReason differ only in the space after the code, which is what the second split
// looks for. TextCode and HugeCode pin down that the code's own value is not a reason for refusal:
// it becomes 0 or is held at INT32_MAX.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseStatusLine,
    testing::Values(StatusCase{"Ok11", "HTTP/1.1 200 OK", 200, nullptr},
                    StatusCase{"Ok10", "HTTP/1.0 404 Not Found", 404, nullptr},
                    StatusCase{"EmptyReason", "HTTP/1.1 206 ", 206, nullptr},
                    StatusCase{"NoSpace", "HTTP/1.1", 0, "Read command line mactch space err"},
                    StatusCase{"Http2", "HTTP/2 200 OK", 0, "GET HTTP HEAD ERR"},
                    StatusCase{"LowerCaseVersion", "http/1.1 200 OK", 0, "GET HTTP HEAD ERR"},
                    StatusCase{"NoReason", "HTTP/1.1 200", 0,
                               "Read command line mactch space 2 err"},
                    StatusCase{"TextCode", "HTTP/1.1 abc OK", 0, nullptr},
                    StatusCase{"HugeCode", "HTTP/1.1 99999999999 OK", INT32_MAX, nullptr}),
    RowName());

// name and value are reused between the calls, so each successful split must replace both.
TEST(SplitHeaderLine, TrimsSpacesOnlyAroundFirstColon) {
    std::string name;
    std::string value;
    ASSERT_TRUE(splitHeaderLine("  content-LENGTH :  12  ", name, value));
    EXPECT_EQ(name, "content-LENGTH");
    EXPECT_EQ(value, "12");
    // The later colons, before "//" and before the port, stay in the value.
    ASSERT_TRUE(splitHeaderLine("Location: http://h:81/x", name, value));
    EXPECT_EQ(value, "http://h:81/x");
    // Trimming takes spaces only, so a tab after the colon remains part of the value.
    ASSERT_TRUE(splitHeaderLine("X:\tv", name, value));
    EXPECT_EQ(value, "\tv");
    EXPECT_FALSE(splitHeaderLine("no colon here", name, value));
}

// An empty optional stands for a refusal, which keeps it apart from the valid length 0.
struct LengthCase : NamedRow {
    const char* value;
    std::optional<uint64_t> length;
};

class ParseContentLength : public testing::TestWithParam<LengthCase> {};

TEST_P(ParseContentLength, TakesOnlyPlainDecimals) {
    EXPECT_EQ(parseContentLength(GetParam().value), GetParam().length);
}

// Largest is 2^63 - 1 and TooLarge is one more, the exact edge of the overflow test in
// readDecimal. Past32Bits is 2^32, which would become 0 if it passed through a 32-bit type.
// Negative and Plus fail at their first character, since no sign is read.
INSTANTIATE_TEST_SUITE_P(
    Values, ParseContentLength,
    testing::Values(LengthCase{"Plain", "12", 12u}, LengthCase{"Zero", "0", 0u},
                    LengthCase{"LeadingZeros", "000000000012", 12u},
                    LengthCase{"Past32Bits", "4294967296", 4294967296u},
                    LengthCase{"Largest", "9223372036854775807", uint64_t{INT64_MAX}},
                    LengthCase{"TooLarge", "9223372036854775808", std::nullopt},
                    LengthCase{"Endless", "99999999999999999999999", std::nullopt},
                    LengthCase{"Negative", "-5", std::nullopt},
                    LengthCase{"Plus", "+5", std::nullopt},
                    LengthCase{"TrailingText", "12abc", std::nullopt},
                    LengthCase{"Text", "abc", std::nullopt}, LengthCase{"Empty", "", std::nullopt}),
    RowName());

// Here too size 0 is a real result, the last chunk, and differs from an empty optional.
struct ChunkSizeCase : NamedRow {
    const char* line;
    std::optional<uint64_t> size;
};

class ParseChunkSize : public testing::TestWithParam<ChunkSizeCase> {};

TEST_P(ParseChunkSize, TakesOnlyHexadecimalAndSkipsExtensions) {
    EXPECT_EQ(parseChunkSize(GetParam().line), GetParam().size);
}

// "1a" is 1 * 16 + 10 = 26. SixtyBits has fifteen digits, the most that are taken; TooManyDigits
// has sixteen. NotHex and HexPrefix begin with a valid digit and fail on what follows it, so
// reading only a numeric prefix would not pass.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseChunkSize,
    testing::Values(ChunkSizeCase{"Plain", "1a", 26u}, ChunkSizeCase{"Upper", "FF", 255u},
                    ChunkSizeCase{"Last", "0", 0u}, ChunkSizeCase{"Extension", "5;ext=1", 5u},
                    ChunkSizeCase{"SpaceBeforeExtension", "5 ;name=\"v\"", 5u},
                    ChunkSizeCase{"Past32Bits", "80000000", 0x80000000u},
                    ChunkSizeCase{"SixtyBits", "fffffffffffffff", 0xfffffffffffffffu},
                    ChunkSizeCase{"TooManyDigits", "1000000000000000", std::nullopt},
                    ChunkSizeCase{"Negative", "-5", std::nullopt},
                    ChunkSizeCase{"HexPrefix", "0x5", std::nullopt},
                    ChunkSizeCase{"NotHex", "5g", std::nullopt},
                    ChunkSizeCase{"Empty", "", std::nullopt},
                    ChunkSizeCase{"OnlyExtension", ";x", std::nullopt}),
    RowName());

// The three numbers are compared only when accepted is true; refused rows fill them with 0.
struct RangeCase : NamedRow {
    const char* value;
    bool accepted;
    uint64_t first;
    uint64_t last;
    uint64_t total;
};

class ParseContentRange : public testing::TestWithParam<RangeCase> {};

TEST_P(ParseContentRange, NeedsWholeOrderedRange) {
    const RangeCase& c = GetParam();
    std::optional<ContentRange> range = parseContentRange(c.value);
    // An assertion rather than an expectation, so a wrong verdict ends the test before the numbers
    // are compared.
    ASSERT_EQ(range.has_value(), c.accepted);
    if (range) {
        EXPECT_EQ(range->first, c.first);
        EXPECT_EQ(range->last, c.last);
        EXPECT_EQ(range->total, c.total);
    }
}

// Plain ends on the last possible byte, and LastPastTotal goes one beyond it. Large starts at
// 2^32, past what 32 bits hold. UnknownTotal and Unsatisfied both fail because '*' is no digit,
// once as the total and once in place of the first position.
INSTANTIATE_TEST_SUITE_P(
    Values, ParseContentRange,
    testing::Values(RangeCase{"Plain", "bytes 5-9/10", true, 5, 9, 10},
                    RangeCase{"Large", "bytes 4294967296-4294967300/8589934592", true, 4294967296u,
                              4294967300u, 8589934592u},
                    RangeCase{"UnknownTotal", "bytes 5-9/*", false, 0, 0, 0},
                    RangeCase{"LastPastTotal", "bytes 5-10/10", false, 0, 0, 0},
                    RangeCase{"Reversed", "bytes 9-5/10", false, 0, 0, 0},
                    RangeCase{"OtherUnit", "items 5-9/10", false, 0, 0, 0},
                    RangeCase{"Unsatisfied", "bytes */10", false, 0, 0, 0},
                    RangeCase{"Trailing", "bytes 5-9/10x", false, 0, 0, 0}),
    RowName());

}  // namespace
