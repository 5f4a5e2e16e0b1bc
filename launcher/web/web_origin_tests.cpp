#include "launcher/web/web_origin.h"

#include <gtest/gtest.h>

#include "launcher/web/punycode.h"
#include "tests/support/named_rows.h"

namespace {

struct OriginRow : NamedRow {
    const char* url;
    // "scheme host port", or nullptr when the address has no origin.
    const char* origin;
};

class WebOriginOf : public ::testing::TestWithParam<OriginRow> {};

TEST_P(WebOriginOf, ReadsSchemeHostAndPortAsBrowsersCompareThem) {
    const OriginRow& row = GetParam();
    const std::optional<WebOrigin> origin = webOriginOf(row.url);
    if (!row.origin) {
        EXPECT_FALSE(origin) << origin->scheme << " " << origin->host << " " << origin->port;
        return;
    }
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->scheme + " " + origin->host + " " + std::to_string(origin->port), row.origin);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WebOriginOf,
    ::testing::Values(
        OriginRow{"HttpsDefaultPort", "https://www.example.com/a/b?c#d",
                  "https www.example.com 443"},
        OriginRow{"HttpDefaultPort", "http://example.com", "http example.com 80"},
        OriginRow{"ExplicitDefaultPort", "https://example.com:443/", "https example.com 443"},
        OriginRow{"OtherPort", "http://127.0.0.1:8080/page.html", "http 127.0.0.1 8080"},
        OriginRow{"LeadingZeroPort", "http://example.com:0080/", "http example.com 80"},
        OriginRow{"OriginText", "https://example.com:8443", "https example.com 8443"},
        OriginRow{"EmptyPort", "http://example.com:/", "http example.com 80"},
        OriginRow{"LetterCase", "HTTPS://WWW.Example.COM/", "https www.example.com 443"},
        OriginRow{"QueryRightAfterHost", "https://example.com?x=1", "https example.com 443"},
        OriginRow{"UnicodeHost", "https://Bücher.example/", "https xn--bcher-kva.example 443"},
        OriginRow{"ChineseHost", "https://岚烬.example/", "https xn--xitu68b.example 443"},
        OriginRow{"AsciiFormOfUnicodeHost", "https://XN--BCHER-KVA.example/",
                  "https xn--bcher-kva.example 443"},
        OriginRow{"Ipv6", "http://[::1]:8080/", "http [::1] 8080"},
        OriginRow{"UserInfo", "https://good.example@evil.example/", nullptr},
        OriginRow{"UserAndPassword", "https://good.example:443@evil.example/", nullptr},
        OriginRow{"BackslashAfterHost", "https://good.example\\@evil.example/", nullptr},
        OriginRow{"PercentInHost", "https://%65vil.example/", nullptr},
        OriginRow{"PortTooLarge", "https://example.com:65536/", nullptr},
        OriginRow{"PortZero", "https://example.com:0/", nullptr},
        OriginRow{"PortNotANumber", "https://example.com:8o/", nullptr},
        OriginRow{"NoHost", "https:///path", nullptr},
        OriginRow{"BadUtf8Host", "https://\xc3\x28.example/", nullptr},
        OriginRow{"File", "file:///home/user/page.html", nullptr},
        OriginRow{"AboutBlank", "about:blank", nullptr},
        OriginRow{"Data", "data:text/html,<script>1</script>", nullptr},
        OriginRow{"Javascript", "javascript://example.com/%0aalert(1)", nullptr},
        OriginRow{"NoScheme", "example.com", nullptr}),
    RowName());

TEST(Punycode, EncodesLabelsAsTheirKnownVectors) {
    EXPECT_EQ(punycodeLabel("münchen"), std::optional<std::string>("xn--mnchen-3ya"));
    EXPECT_EQ(punycodeLabel("例え"), std::optional<std::string>("xn--r8jz45g"));
    EXPECT_EQ(punycodeLabel("plain"), std::optional<std::string>("plain"));
    EXPECT_EQ(punycodeLabel("\xed\xa0\x80"), std::nullopt) << "a surrogate is no letter";
    EXPECT_EQ(punycodeLabel("\xc0\xaf"), std::nullopt) << "an overlong form is no letter";
}

TEST(ScriptOrigins, AllowOnlyDocumentsOfTheOriginsTheyWereGiven) {
    ScriptOrigins origins;
    origins.allow("https://www.example.com/gamer/2024/orbis.shtml");
    origins.allow("file:///tmp/page.html");
    origins.allowList(" http://127.0.0.1:8080 ,, https://Bücher.example ,not an origin");
    for (const char* allowed : {"https://www.example.com/other?x", "https://WWW.EXAMPLE.COM:443/",
                                "http://127.0.0.1:8080/", "https://xn--bcher-kva.example/shop"}) {
        EXPECT_TRUE(origins.allows(allowed)) << allowed;
    }
    for (const char* refused :
         {"http://www.example.com/", "https://www.example.com:8443/", "https://example.com/",
          "https://www.example.com.evil.example/", "https://www.example.com@evil.example/",
          "http://127.0.0.1:8081/", "http://localhost:8080/", "file:///tmp/page.html",
          "about:blank", ""}) {
        EXPECT_FALSE(origins.allows(refused)) << refused;
    }
}

}  // namespace
