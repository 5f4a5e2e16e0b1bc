#include "net/http_response_head.h"

#include <gtest/gtest.h>

namespace {

struct StatusCase {
    const char* name;
    const char* line;
    int32_t code;
    const char* failure;  // null when accepted
};

class ParseStatusLine : public testing::TestWithParam<StatusCase> {};

TEST_P(ParseStatusLine, AcceptsOnlyHttp1WithReasonSpace) {
    const StatusCase& c = GetParam();
    StatusLine status = parseStatusLine(c.line);
    EXPECT_EQ(status.code, c.code);
    EXPECT_STREQ(status.failure, c.failure);
}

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
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitHeaderLine, TrimsSpacesOnlyAroundFirstColon) {
    std::string name;
    std::string value;
    ASSERT_TRUE(splitHeaderLine("  content-LENGTH :  12  ", name, value));
    EXPECT_EQ(name, "content-LENGTH");
    EXPECT_EQ(value, "12");
    ASSERT_TRUE(splitHeaderLine("Location: http://h:81/x", name, value));
    EXPECT_EQ(value, "http://h:81/x");
    ASSERT_TRUE(splitHeaderLine("X:\tv", name, value));
    EXPECT_EQ(value, "\tv");
    EXPECT_FALSE(splitHeaderLine("no colon here", name, value));
}

struct LengthCase {
    const char* name;
    const char* value;
    std::optional<uint32_t> length;
};

class ParseContentLength : public testing::TestWithParam<LengthCase> {};

TEST_P(ParseContentLength, TakesOnlyPlainDecimals) {
    EXPECT_EQ(parseContentLength(GetParam().value), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ParseContentLength,
    testing::Values(LengthCase{"Plain", "12", 12u}, LengthCase{"Zero", "0", 0u},
                    LengthCase{"LeadingZeros", "000000000012", 12u},
                    LengthCase{"Largest", "4294967295", UINT32_MAX},
                    LengthCase{"TooLarge", "4294967296", std::nullopt},
                    LengthCase{"Endless", "99999999999999999999999", std::nullopt},
                    LengthCase{"Negative", "-5", std::nullopt},
                    LengthCase{"Plus", "+5", std::nullopt},
                    LengthCase{"TrailingText", "12abc", std::nullopt},
                    LengthCase{"Text", "abc", std::nullopt}, LengthCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
