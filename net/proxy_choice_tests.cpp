#include "net/proxy_choice.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/named_rows.h"

namespace {

struct ChoiceRow : NamedRow {
    std::string setting;
    ProxyEnvironment environment;
    platform::SystemProxy system;
    std::string origin;
    // "direct", "refused", or the proxy as "http://user:password@host:port"
    std::string expected;
};

std::string describe(const ProxyRoute& route) {
    if (!route.problem.empty()) {
        return "refused";
    }
    if (!route.proxy) {
        return "direct";
    }
    const HttpProxy& proxy = *route.proxy;
    std::string credentials = proxy.hasCredentials() ? proxy.user + ":" + proxy.password + "@" : "";
    return "http://" + credentials + proxy.hostPort;
}

class ProxyChoice : public testing::TestWithParam<ChoiceRow> {};

TEST_P(ProxyChoice, FollowsTheSettingTheEnvironmentAndTheSystem) {
    const ChoiceRow& row = GetParam();
    ProxySources sources{row.setting, row.environment, row.system};
    EXPECT_EQ(describe(chooseProxy(sources, parseOrigin(row.origin))), row.expected);
}

const ProxyEnvironment kProxy = {{"http_proxy", "p:1"}, {"https_proxy", "p:1"}};

ProxyEnvironment proxyWithNoProxy(const std::string& name, const std::string& list) {
    ProxyEnvironment environment = kProxy;
    environment[name] = list;
    return environment;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProxyChoice,
    testing::Values(
        ChoiceRow{"LowerHttpProxy",
                  "",
                  {{"http_proxy", "proxy.lan:3128"}},
                  {},
                  "cdn",
                  "http://proxy.lan:3128"},
        ChoiceRow{
            "UpperHttpProxyIgnored", "", {{"HTTP_PROXY", "proxy.lan:3128"}}, {}, "cdn", "direct"},
        ChoiceRow{
            "UpperHttpsProxy", "", {{"HTTPS_PROXY", "p:8080"}}, {}, "https://cdn", "http://p:8080"},
        ChoiceRow{"LowerCaseFirst",
                  "",
                  {{"https_proxy", "a:1"}, {"HTTPS_PROXY", "b:2"}},
                  {},
                  "https://cdn",
                  "http://a:1"},
        ChoiceRow{"HttpProxyNotForHttps", "", {{"http_proxy", "p:1"}}, {}, "https://cdn", "direct"},
        ChoiceRow{
            "AllProxyWithDefaultPort", "", {{"ALL_PROXY", "http://p"}}, {}, "cdn", "http://p:1080"},
        ChoiceRow{"SchemeVariableBeforeAll",
                  "",
                  {{"http_proxy", "a:1"}, {"all_proxy", "b:2"}},
                  {},
                  "cdn",
                  "http://a:1"},
        ChoiceRow{"EmptyVariableMeansNone",
                  "",
                  {{"http_proxy", ""}, {"all_proxy", "b:2"}},
                  {},
                  "cdn",
                  "direct"},
        ChoiceRow{"NoProxySuffix",
                  "",
                  proxyWithNoProxy("no_proxy", "other,example.com"),
                  {},
                  "cdn.example.com",
                  "direct"},
        ChoiceRow{"NoProxyLeadingDot",
                  "",
                  proxyWithNoProxy("no_proxy", ".example.com"),
                  {},
                  "example.com",
                  "direct"},
        ChoiceRow{"NoProxyWholeLabelsOnly",
                  "",
                  proxyWithNoProxy("no_proxy", "example.com"),
                  {},
                  "myexample.com",
                  "http://p:1"},
        ChoiceRow{
            "NoProxyStar", "", proxyWithNoProxy("no_proxy", "*"), {}, "https://cdn", "direct"},
        ChoiceRow{"NoProxyUpperCaseAnyCaseAnyPort",
                  "",
                  proxyWithNoProxy("NO_PROXY", " CDN.Example.COM "),
                  {},
                  "cdn.example.com:8080",
                  "direct"},
        ChoiceRow{"NoProxyIpv6Literal",
                  "",
                  proxyWithNoProxy("no_proxy", "::1"),
                  {},
                  "[::1]:8080",
                  "direct"},
        ChoiceRow{"NoProxyCidr",
                  "",
                  proxyWithNoProxy("no_proxy", "10.0.0.0/8"),
                  {},
                  "10.1.2.3",
                  "direct"},
        ChoiceRow{"NoProxyCidrMiss",
                  "",
                  proxyWithNoProxy("no_proxy", "10.0.0.0/8"),
                  {},
                  "11.1.2.3",
                  "http://p:1"},
        ChoiceRow{"NoProxyNameIsNoAddress",
                  "",
                  proxyWithNoProxy("no_proxy", "1.2.3"),
                  {},
                  "4.1.2.3",
                  "http://p:1"},
        ChoiceRow{"SettingOverridesEnvironment", "http://s:9", kProxy, {}, "cdn", "http://s:9"},
        ChoiceRow{
            "SettingNoneOverridesEverything", "None", kProxy, {"sys:8080", ""}, "cdn", "direct"},
        ChoiceRow{"SettingHonoursNoProxy",
                  "s:9",
                  proxyWithNoProxy("no_proxy", "cdn"),
                  {},
                  "cdn",
                  "direct"},
        ChoiceRow{"CredentialsPercentDecoded",
                  "http://us%40er:p%3Aw%zz@s:9/",
                  {},
                  {},
                  "cdn",
                  "http://us@er:p:w%zz@s:9"},
        ChoiceRow{"OtherSchemeRefused",
                  "",
                  {{"all_proxy", "socks5://u:secret@p:1"}},
                  {},
                  "cdn",
                  "refused"},
        ChoiceRow{"BadPortRefused", "p:99999", {}, {}, "cdn", "refused"},
        ChoiceRow{"SystemWhenNothingElse", "", {}, {"sys:8080", ""}, "cdn", "http://sys:8080"},
        ChoiceRow{
            "SystemPerScheme", "", {}, {"http=h:1;https=s:2", ""}, "https://cdn", "http://s:2"},
        ChoiceRow{"SystemWithoutTheScheme", "", {}, {"ftp=f:21", ""}, "cdn", "direct"},
        ChoiceRow{"SystemBypassLocal", "", {}, {"sys:8080", "<local>"}, "intranet", "direct"},
        ChoiceRow{"SystemBypassPattern",
                  "",
                  {},
                  {"sys:8080", "10.*; *.Example.com"},
                  "cdn.example.com",
                  "direct"},
        ChoiceRow{"SystemBypassMiss",
                  "",
                  {},
                  {"sys:8080", "<local>;*.example.com"},
                  "cdn.example.org",
                  "http://sys:8080"},
        ChoiceRow{"EnvironmentBeforeSystem",
                  "",
                  {{"http_proxy", "p:1"}},
                  {"sys:8080", ""},
                  "cdn",
                  "http://p:1"}),
    RowName());

TEST(ProxyChoiceText, NeitherAProblemNorTheUrlShowsTheCredentials) {
    ProxySources sources;
    sources.environment = {{"all_proxy", "socks5://u:secret@p:1"}};
    ProxyRoute refused = chooseProxy(sources, parseOrigin("cdn"));
    EXPECT_NE(refused.problem.find("all_proxy"), std::string::npos) << refused.problem;
    EXPECT_EQ(refused.problem.find("secret"), std::string::npos) << refused.problem;

    sources.setting = "http://u:secret@p:1";
    EXPECT_EQ(chooseProxy(sources, parseOrigin("cdn")).proxy->url(), "http://p:1");
}

TEST(ProxyChoiceText, CredentialsGoAsBasic) {
    HttpProxy proxy{"p:1", "Aladdin", "open sesame"};
    EXPECT_EQ(proxy.basicCredentials(), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    proxy.user = "ab";
    proxy.password = "";
    EXPECT_EQ(proxy.basicCredentials(), "Basic YWI6");
}

}  // namespace
