/*
 * Checks how origins, URLs and redirect targets are read and how paths are escaped. Two tables
 * cover parseOrigin and resolveLocation; the plain tests cover parseUrl and encodePath. Redirect
 * results are joined back into one URL string, so a row checks scheme, host, port and path
 * together.
 */
#include "net/http_url.h"

#include <gtest/gtest.h>

#include "tests/support/named_rows.h"

namespace {

struct OriginRow : NamedRow {
    const char* text;
    bool secure;
    const char* hostPort;
    const char* hostWithPort;
};

class OriginText : public testing::TestWithParam<OriginRow> {};

// hostPort must come back as written, while hostWithPort adds 80 or 443 only where no port was
// given.
TEST_P(OriginText, NamesSchemeAndServer) {
    const OriginRow& row = GetParam();
    HttpOrigin origin = parseOrigin(row.text);
    EXPECT_EQ(origin.secure, row.secure);
    EXPECT_EQ(origin.hostPort, row.hostPort);
    EXPECT_EQ(origin.hostWithPort(), row.hostWithPort);
}

// The colons inside "[::1]" must not be taken for a port separator: without a port the address
// still gains ":80".
INSTANTIATE_TEST_SUITE_P(
    Rows, OriginText,
    testing::Values(OriginRow{"BareIsPlain", "cdn:8080", false, "cdn:8080", "cdn:8080"},
                    OriginRow{"Http", "http://cdn", false, "cdn", "cdn:80"},
                    OriginRow{"Https", "https://cdn", true, "cdn", "cdn:443"},
                    OriginRow{"HttpsAnyCase", "HTTPS://cdn:18443", true, "cdn:18443", "cdn:18443"},
                    OriginRow{"Ipv6", "http://[::1]", false, "[::1]", "[::1]:80"},
                    OriginRow{"Ipv6AndPort", "[::1]:18081", false, "[::1]:18081", "[::1]:18081"}),
    RowName());

struct LocationRow : NamedRow {
    const char* location;
    // "" when refused; otherwise the URL it leads to.
    const char* expected;
};

class RedirectLocation : public testing::TestWithParam<LocationRow> {};

TEST_P(RedirectLocation, LeadsWhereItSaysOrIsRefused) {
    const LocationRow& row = GetParam();
    // The base has a folder, a port and a query, so the rows show which of them a reference
    // inherits: a relative path keeps the port and "/game/v1/" but loses "?x=1".
    const HttpTarget from{{false, "cdn:8080"}, "/game/v1/s3ver.dat?x=1"};
    std::string problem;
    std::optional<HttpTarget> target = resolveLocation(from, row.location, problem);
    EXPECT_EQ(target ? target->origin.url() + target->path : "", row.expected);
    // The problem text must be set exactly when there is no target.
    EXPECT_EQ(problem.empty(), target.has_value()) << problem;
}

// LineEnd carries a line break that would otherwise add a header line to the next request.
// PortNotANumber has the letter o after the 8, which a lenient number parser would read as port 8.
// The rows with 65535 and 65536 mark the upper edge of the port range, and AbsoluteWithoutPath
// shows that a redirect may omit the path, which then becomes "/".
INSTANTIATE_TEST_SUITE_P(
    Rows, RedirectLocation,
    testing::Values(
        LocationRow{"AbsolutePath", "/new/path", "http://cdn:8080/new/path"},
        LocationRow{"RelativePath", "v2/s3ver.dat", "http://cdn:8080/game/v1/v2/s3ver.dat"},
        LocationRow{"AbsoluteHttps", "https://store:8443/b/f", "https://store:8443/b/f"},
        LocationRow{"AbsoluteWithoutPath", "http://other", "http://other/"},
        LocationRow{"SchemeRelative", "//mirror/f", "http://mirror/f"},
        LocationRow{"FragmentDropped", "/f#part", "http://cdn:8080/f"},
        LocationRow{"EncodedKept", "/a%20b", "http://cdn:8080/a%20b"}, LocationRow{"Empty", "", ""},
        LocationRow{"Space", "/a b", ""}, LocationRow{"LineEnd", "/a\r\nX-Evil: 1", ""},
        LocationRow{"Tab", "/a\tb", ""}, LocationRow{"Delete", "/a\x7f", ""},
        LocationRow{"OtherScheme", "ftp://cdn/f", ""},
        LocationRow{"Javascript", "javascript:alert(1)", ""},
        LocationRow{"PortZero", "http://cdn:0/f", ""},
        LocationRow{"PortTooLarge", "http://cdn:65536/f", ""},
        LocationRow{"PortNotANumber", "http://cdn:8o/f", ""},
        LocationRow{"EmptyPort", "http://cdn:/f", ""}, LocationRow{"NoHost", "https:///f", ""},
        LocationRow{"HighestPort", "http://cdn:65535/f", "http://cdn:65535/f"},
        LocationRow{"Ipv6", "http://[2001:db8::1]:8080/f", "http://[2001:db8::1]:8080/f"},
        LocationRow{"Ipv6WithoutPort", "//[::1]/f", "http://[::1]/f"},
        LocationRow{"Ipv6WithoutBrackets", "http://::1/f", ""},
        LocationRow{"Ipv6NotAnAddress", "http://[cdn]/f", ""},
        LocationRow{"Ipv6TextAfterBracket", "http://[::1]x/f", ""}),
    RowName());

TEST(HttpUrl, ParsesOnlyHttpAndHttpsUrlsWithAPath) {
    std::optional<HttpTarget> secure = parseUrl("https://127.0.0.1:18443/chan/1/s3ver.dat");
    ASSERT_TRUE(secure);
    EXPECT_TRUE(secure->origin.secure);
    EXPECT_EQ(secure->origin.hostPort, "127.0.0.1:18443");
    EXPECT_EQ(secure->origin.host(), "127.0.0.1");
    EXPECT_EQ(secure->path, "/chan/1/s3ver.dat");
    // Without a scheme, the text up to the first '/' is the host.
    EXPECT_TRUE(parseUrl("cdn/f"));
    std::optional<HttpTarget> v6 = parseUrl("https://[::1]:18443/chan");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->origin.hostPort, "[::1]:18443");
    // host() drops the brackets that hostPort keeps.
    EXPECT_EQ(v6->origin.host(), "::1");
    // Unlike a redirect, a URL given to parseUrl needs a path.
    EXPECT_FALSE(parseUrl("https://cdn"));
    EXPECT_FALSE(parseUrl("ftp://cdn/f"));
    EXPECT_FALSE(parseUrl("http://https://cdn/f"));
}

TEST(HttpUrl, EncodesEverythingButUnreservedCharactersAndSlashes) {
    EXPECT_EQ(encodePath("/game/v1/data/a-b_c.d~e/F9.txt"), "/game/v1/data/a-b_c.d~e/F9.txt");
    EXPECT_EQ(encodePath("/data/a b.txt"), "/data/a%20b.txt");
    // '?' and '#' would otherwise start a query or a fragment, and "\r\n" would end the request
    // line.
    EXPECT_EQ(encodePath("/100%?#&=+\r\n"), "/100%25%3F%23%26%3D%2B%0D%0A");
    // One character of three UTF-8 bytes becomes three escapes; these bytes are negative where
    // char is signed.
    EXPECT_EQ(encodePath("/\xe5\xb2\x9a.txt"), "/%E5%B2%9A.txt");
}

}  // namespace
