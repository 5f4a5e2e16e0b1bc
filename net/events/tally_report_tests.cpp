/*
 * Pins the exact texts of an upload against fixed settings and known results, without any network
 * traffic. Signature, token and body share the same key, secret and time stamp, so the signature
 * expected on its own reappears inside the token. A change to member order, escaping or digest
 * slicing shows up as a string mismatch.
 */
#include "net/events/tally_report.h"

#include <gtest/gtest.h>

namespace {

// The proxy is left out and stays empty through its default initializer.
const TallySettings kSettings = {"http://127.0.0.1:1/mobile/event",
                                 "0123456789ABCDEF0123456789ABCDEF",
                                 "FEDCBA9876543210FEDCBA9876543210"};

TEST(TallyReport, EventIdGetsPrefixAndValueLosesPathAndTagCharacters) {
    struct Case {
        const char* name;
        const char* value;
        const char* cleaned;
    };
    // The last case keeps quotes, a percent sign and a three-byte UTF-8 character, so cleaning
    // must neither escape nor split anything.
    const Case cases[] = {
        {"mixed", "a/b<c>d", "abcd"},
        {"only removed characters", "\\/<>//", ""},
        {"other characters untouched", "C:\"x\" 50% \xe5\xb2\x9a", "C:\"x\" 50% \xe5\xb2\x9a"},
    };
    for (const Case& c : cases) {
        TallyEvent event = makeTallyEvent("start", c.value);
        EXPECT_EQ(event.id, "cus_start") << c.name;
        EXPECT_EQ(event.value, c.cleaned) << c.name;
    }
}

TEST(TallyReport, DeviceIdIsTheDecimalHashOfTheAddressText) {
    EXPECT_EQ(deviceIdOf(""), "0");
    EXPECT_EQ(deviceIdOf("00-1A-2B-3C-4D-5E"), "114479750");
}

TEST(TallyReport, TimeStampTextIsDecimalSeconds) {
    EXPECT_EQ(timeStampText(1700000000), "1700000000");
    // Lies above 2147483647, so a stamp narrowed to signed 32 bits would fail here.
    EXPECT_EQ(timeStampText(4102444800LL), "4102444800");
}

// md5("0123456789ABCDEF0123456789ABCDEF" "1700000000" "FEDCBA9876543210FEDCBA9876543210")
//   = e7d4b1d 047cc3 92264e7e90aa39b13ec
TEST(TallyReport, SignIsSixDigestCharactersFromIndexSeven) {
    EXPECT_EQ(tallySign(kSettings.appKey, "1700000000", kSettings.secret), "047cc3");
    // One second later the six characters differ, which shows that the stamp enters the digest.
    EXPECT_EQ(tallySign(kSettings.appKey, "1700000001", kSettings.secret), "79faf1");
}

TEST(TallyReport, TokenIsCompactAndCarriesNoSecret) {
    std::optional<std::string> token = tallyToken(kSettings, "1700000000");
    // Stops the test here on an empty result, before the dereference below.
    ASSERT_TRUE(token);
    EXPECT_EQ(*token,
              "{\"AppKey\":\"0123456789ABCDEF0123456789ABCDEF\",\"Sign\":\"047cc3\","
              "\"TimeStamp\":\"1700000000\"}");
    EXPECT_EQ(token->find(kSettings.secret), std::string::npos);
}

TEST(TallyReport, HeaderEntryHoldsTwoLinesSplitByABareLineFeed) {
    // The exact match also fails if a carriage return slips in before the line feed.
    EXPECT_EQ(tallyHeaderEntry("{}"),
              "contentType:application/json;charset=utf-8\n_TALLY_TOKEN_:{}");
}

TEST(TallyReport, BodyMembersInNameOrderWithJsonEscapes) {
    TallyEvent event{"cus_path", "say \"hi\"\\\t\x01 \xe5\xb2\x9a/"};
    TallyFacts facts{"114479750", "Debian GNU/Linux 12 (bookworm)", "1700000000"};
    std::optional<std::string> body = tallyBody(kSettings, event, facts);
    ASSERT_TRUE(body);
    EXPECT_EQ(*body,
              "{\"AccountID\":\"0\",\"AppKey\":\"0123456789ABCDEF0123456789ABCDEF\","
              "\"ChannelCode\":\"10202\",\"CreateTime\":\"1700000000\","
              "\"DeviceID\":\"114479750\",\"DeviceModel\":\"Debian GNU/Linux 12 (bookworm)\","
              "\"EventID\":\"cus_path\",\"EventValue\":\"say \\\"hi\\\"\\\\\\t\\u0001 "
              "\xe5\xb2\x9a/\",\"Platform\":\"4\",\"ServerID\":\"0\",\"UserID\":\"0\"}");
    EXPECT_EQ(body->find(kSettings.secret), std::string::npos);
}

TEST(TallyReport, SettingsComeFromTheAnalyticsDeploymentValues) {
    // Three distinct values make a mix-up between the fields visible.
    DeploymentSettings deployment;
    deployment.analyticsEndpoint = "http://host/mobile/event";
    deployment.analyticsAppKey = "KEY";
    deployment.analyticsSecret = "SECRET";
    TallySettings settings = TallySettings::fromDeployment(deployment);
    EXPECT_EQ(settings.endpoint, "http://host/mobile/event");
    EXPECT_EQ(settings.appKey, "KEY");
    EXPECT_EQ(settings.secret, "SECRET");
}

}  // namespace
