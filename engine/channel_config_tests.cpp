/*
 * Runs readChannelVersion over a table of small documents, one test per row, and checks both the
 * result and the output string. The rows cover the accepted path, the rules on letter case, the
 * first-child rule and input that does not parse.
 */
#include "engine/channel_config.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/named_rows.h"

namespace {

struct Case : NamedRow {
    const char* text;
    const char* id;  // null: not found
};

// Letter case is free for filever and version but not for s3config or the id attribute; the rows
// hold both sides of that rule.
const Case kCases[] = {
    {"plain", "<s3config><filever><version id=\"20240501\"/></filever></s3config>", "20240501"},
    {"element names in any case",
     "<?xml version=\"1.0\"?>\n<s3config>\n <FileVer>\n  <VERSION id=\"7\" x=\"1\"/>\n"
     " </FileVer>\n</s3config>",
     "7"},
    {"the root name is exact", "<S3Config><filever><version id=\"1\"/></filever></S3Config>",
     nullptr},
    {"filever must be the first child",
     "<s3config><other/><filever><version id=\"1\"/></filever></s3config>", nullptr},
    {"version must be the first child",
     "<s3config><filever><other/><version id=\"1\"/></filever></s3config>", nullptr},
    {"the attribute name is exact", "<s3config><filever><version ID=\"1\"/></filever></s3config>",
     nullptr},
    {"not well-formed", "<s3config><filever><version id=\"1\"></filever></s3config>", nullptr},
    {"empty", "", nullptr},
};

class ChannelConfig : public ::testing::TestWithParam<Case> {};

TEST_P(ChannelConfig, FindsTheVersionIdOnItsPathOnly) {
    const Case& c = GetParam();
    // A recognisable start value shows that a failed read does not touch the output.
    std::string id = "unchanged";
    bool found = readChannelVersion(c.text, std::string(c.text).size(), id);
    EXPECT_EQ(found, c.id != nullptr);
    EXPECT_EQ(id, c.id ? c.id : "unchanged");
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelConfig, ::testing::ValuesIn(kCases), RowName());

}  // namespace
