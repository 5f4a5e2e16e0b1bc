/*
 * Checks isWebUrl against a table of addresses and expected answers.
 */
#include "platform/open_url.h"

#include <gtest/gtest.h>

namespace {

TEST(OpenUrl, OnlyWebAddressesWithAHostPass) {
    struct Case {
        const char* url;
        bool web;
    };
    const Case cases[] = {
        {"https://news.example/news/06292021/235646825.shtml", true},
        {"http://127.0.0.1:8080/", true},
        {"HTTPS://NEWS.EXAMPLE", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://files.example/", false},
        {"httpx://a.example", false},
        {"http:/a.example", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {" https://a.example", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::isWebUrl(c.url), c.web) << c.url;
    }
}

}  // namespace
