#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "net/proxy_choice.h"
#include "net/vhttp.h"
#include "tests/support/log_capture.h"
#include "tests/support/named_rows.h"
#include "tests/support/scripted_server.h"

namespace {

// "user:pa ss" as Basic credentials.
const std::string kAuthorization = "Proxy-Authorization: Basic dXNlcjpwYSBzcw==\r\n";

std::string text(const RefPtr<MemStream>& body) {
    return body ? std::string(body->data(), body->size()) : "<empty>";
}

std::string proxiedGet(const std::string& url, const std::string& host) {
    return "GET " + url + " HTTP/1.1\r\nHost: " + host + "\r\nAccept: */*\r\n" + kAuthorization +
           "Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: keep-alive\r\n\r\n";
}

// A scripted server plays the proxy, named by the proxy setting with
// credentials that must reach it and nothing else.
class ThroughProxy : public testing::Test {
  protected:
    ~ThroughProxy() override { useProxySetting(""); }

    void proxyWith(std::vector<ServerScript> scripts) {
        proxy_ = std::make_unique<ScriptedServer>(std::move(scripts));
        useProxySetting("http://user:pa%20ss@" + proxy_->hostPort());
    }
    std::string proxyUrl() const { return "http://" + proxy_->hostPort(); }
    void expectNoCredentialsLogged() const {
        for (const std::string& line : logs_.texts()) {
            EXPECT_EQ(line.find("pa"), std::string::npos) << line;
            EXPECT_EQ(line.find("dXNlcjpwYSBzcw"), std::string::npos) << line;
        }
    }

    LogCapture logs_;
    VHttp http_;
    std::unique_ptr<ScriptedServer> proxy_;
};

TEST_F(ThroughProxy, PlainHttpAsksTheProxyForTheWholeUrlOnOneKeptConnection) {
    proxyWith({ServerScript::reply(httpOk("a")).readRequest().send(httpOk("b"))});
    EXPECT_EQ(text(http_.request("cdn.example:8080", "/a", 2000, 1, 0, -1)), "a");
    EXPECT_EQ(text(http_.requestUrl("http://cdn.example:8080/b", 2000, 1, 0, -1)), "b");
    EXPECT_EQ(proxy_->connectionCount(), 1);
    EXPECT_EQ(proxy_->received(0), proxiedGet("http://cdn.example:8080/a", "cdn.example:8080") +
                                       proxiedGet("http://cdn.example:8080/b", "cdn.example:8080"));
}

TEST_F(ThroughProxy, RequestsSentAheadGoThroughTheProxy) {
    ServerScript script;
    script.readRequest().readRequest().send(httpOk("a") + httpOk("b"));
    proxyWith({script});
    http_.sendAhead("cdn", {"/a", "/b"}, 2000);
    EXPECT_EQ(text(http_.request("cdn", "/a", 2000, 1, 0, -1)), "a");
    EXPECT_EQ(text(http_.request("cdn", "/b", 2000, 1, 0, -1)), "b");
    EXPECT_EQ(proxy_->connectionCount(), 1);
    EXPECT_EQ(proxy_->received(0),
              proxiedGet("http://cdn/a", "cdn") + proxiedGet("http://cdn/b", "cdn"));
}

TEST_F(ThroughProxy, HttpsAsksForATunnelToTheOrigin) {
    proxyWith({ServerScript::reply("HTTP/1.1 200 Connection established\r\n\r\n")});
    EXPECT_FALSE(http_.request("https://cdn.example", "/f", 2000, 1, 0, -1));
    EXPECT_EQ(
        proxy_->received(0).substr(0, proxy_->received(0).find("\r\n\r\n") + 4),
        "CONNECT cdn.example:443 HTTP/1.1\r\nHost: cdn.example:443\r\n" + kAuthorization + "\r\n");
}

TEST_F(ThroughProxy, ARedirectChoosesTheRouteForItsOwnHost) {
    ScriptedServer origin({ServerScript::reply(httpOk("moved"))});
    proxyWith({ServerScript::reply(httpRedirect(origin.url("/x")))});
    ::setenv("no_proxy", "127.0.0.1", 1);
    RefPtr<MemStream> body = http_.request("cdn", "/f", 2000, 1, 0, -1);
    ::unsetenv("no_proxy");
    EXPECT_EQ(text(body), "moved");
    EXPECT_EQ(proxy_->received(0).rfind("GET http://cdn/f HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(origin.received(0).rfind("GET /x HTTP/1.1\r\n", 0), 0u);
}

struct RefusalRow : NamedRow {
    std::string host;
    std::string reply;
    std::string failure;  // after "proxy http://127.0.0.1:PORT "
};

class ProxyRefusal : public ThroughProxy, public testing::WithParamInterface<RefusalRow> {};

TEST_P(ProxyRefusal, FailsAtOnceNamingTheProxyButNotItsCredentials) {
    proxyWith({ServerScript::reply(GetParam().reply)});
    EXPECT_FALSE(http_.request(GetParam().host, "/f", 2000, 3, 0, -1));
    EXPECT_EQ(http_.lastFailure(), HttpFailure::kPermanent);
    EXPECT_EQ(http_.lastFailureText(), "proxy " + proxyUrl() + " " + GetParam().failure);
    EXPECT_EQ(proxy_->connectionCount(), 1);
    expectNoCredentialsLogged();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProxyRefusal,
    testing::Values(RefusalRow{"PlainGetWantsCredentials", "cdn",
                               httpStatus(407, "Proxy Authentication Required"),
                               "answered HTTP 407, proxy authentication required"},
                    RefusalRow{
                        "TunnelWantsCredentials", "https://cdn",
                        httpStatus(407, "Proxy Authentication Required"),
                        "gave no tunnel to cdn:443: HTTP 407, proxy authentication required"},
                    RefusalRow{"TunnelForbidden", "https://cdn", httpStatus(403, "Forbidden"),
                               "gave no tunnel to cdn:443: HTTP 403"}),
    RowName());

TEST_F(ThroughProxy, AProxyThatIsDownIsNamed) {
    const std::string proxy = "127.0.0.1:" + std::to_string(ScriptedServer::closedPort());
    useProxySetting("http://user:pa%20ss@" + proxy);
    EXPECT_FALSE(http_.request("cdn", "/f", 2000, 1, 0, -1));
    EXPECT_EQ(http_.lastFailureText(), "connection refused by proxy http://" + proxy);
    expectNoCredentialsLogged();
}

}  // namespace
