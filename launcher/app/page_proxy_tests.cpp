#include "launcher/app/page_proxy.h"

#include <gtest/gtest.h>

#include "tests/support/named_rows.h"

namespace {

using Mode = platform::PageProxy::Mode;

struct PageProxyRow : NamedRow {
    std::string setting;
    Mode mode;
    std::string url;
};

class PageProxyOf : public testing::TestWithParam<PageProxyRow> {};

TEST_P(PageProxyOf, FollowsTheProxySetting) {
    const platform::PageProxy proxy = pageProxyOf(GetParam().setting);
    EXPECT_EQ(proxy.mode, GetParam().mode);
    EXPECT_EQ(proxy.url, GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PageProxyOf,
    testing::Values(PageProxyRow{"NoSetting", "", Mode::kSystem, ""},
                    PageProxyRow{"None", "NONE", Mode::kNone, ""},
                    PageProxyRow{"NamedWithCredentials", "u%2Fx:p w@proxy.lan", Mode::kNamed,
                                 "http://u%2Fx:p%20w@proxy.lan:1080"},
                    PageProxyRow{"Unusable", "socks5://proxy.lan", Mode::kSystem, ""}),
    RowName());

}  // namespace
