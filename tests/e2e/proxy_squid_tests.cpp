// Whole updates by `vela update` through squid: plain HTTP asked of the
// proxy, HTTPS through its tunnel, and hosts that no_proxy exempts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/publish_now.h"
#include "tests/support/child_process.h"
#include "tests/support/nginx_server.h"
#include "tests/support/squid_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

namespace {

size_t countOf(const std::string& log, const std::string& part) {
    size_t count = 0;
    for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The environment variables of one test, gone with it.
class ScopedVariable {
  public:
    // An existing value is overwritten, and the destructor removes the variable rather than
    // restoring it. Only the pointer to the name is kept, so the name must outlive the object, as
    // a string literal does.
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() { ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
};

class UpdateThroughSquid : public testing::Test {
  protected:
    void SetUp() override {
        // CI installs squid with the other packages; only a machine of our
        // own may lack it.
        if (!SquidServer::installed() && !std::getenv("CI")) {
            // The skip also ends SetUp, so the body of the test does not run. With CI set, a
            // missing squid gets past this point and fails the check on ok() instead.
            GTEST_SKIP() << "squid is not installed (scripts/setup.sh installs it)";
        }
        squid_ = std::make_unique<SquidServer>();
        ASSERT_TRUE(squid_->ok()) << squid_->startError();
        build_.write("data/a b.txt", "through the proxy");
        ASSERT_NO_FATAL_FAILURE(publishNow(build_.path(), site_.file("game"), "v1"));
    }

    // The child takes its proxy settings from this process's environment, so a test must create
    // its ScopedVariable objects before calling this. The installed file is checked whatever the
    // exit status was, which puts the program's error output into the failure message.
    int update(const NginxServer& nginx, std::vector<std::string> extra = {}) {
        std::vector<std::string> command = {VELA_PROGRAM,    "update",   "--root",
                                            install_.path(), "--server", nginx.url("/game/v1"),
                                            "--attempts",    "1"};
        command.insert(command.end(), extra.begin(), extra.end());
        ChildProcess vela(command);
        const std::optional<int> status = vela.wait(60000);
        EXPECT_EQ(TempDir::read(install_.file("data/a b.txt")), "through the proxy")
            << vela.errors();
        // A time-out gives -1, which cannot be mistaken for the success status 0.
        return status.value_or(-1);
    }

    TempDir site_;
    TempDir build_;
    TempDir install_;
    std::unique_ptr<SquidServer> squid_;
};

TEST_F(UpdateThroughSquid, PlainHttpAsksTheProxyThatHttpProxyNames) {
    NginxServer nginx(site_.path());
    ASSERT_TRUE(nginx.ok()) << nginx.startError();
    ScopedVariable proxy("http_proxy", squid_->url());
    EXPECT_EQ(update(nginx), 0);
    const std::string log = squid_->accessLog(2);
    EXPECT_EQ(countOf(log, "GET " + nginx.url("/game/v1/s3ver.dat") + " 200\n"), 1u) << log;
    // The space in the file name reaches the proxy as %20. A count of one for the manifest and for
    // the file shows that neither was fetched twice.
    EXPECT_EQ(countOf(log, "GET " + nginx.url("/game/v1/data/a%20b.txt")), 1u) << log;
}

TEST_F(UpdateThroughSquid, HttpsGoesThroughATunnelToTheOrigin) {
    TempDir keys;
    TestCertificates authority(keys.path(), "vela-proxy-ca");
    const TestCertificates::Issued issued = authority.issue("server", "IP:127.0.0.1");
    NginxServer nginx(site_.path(), {issued.certificateFile, issued.keyFile, ""});
    ASSERT_TRUE(nginx.ok()) << nginx.startError();
    EXPECT_EQ(update(nginx, {"--ca-file", authority.caFile(), "--proxy", squid_->url()}), 0);
    const std::string log = squid_->accessLog(1);
    EXPECT_NE(log.find("CONNECT " + nginx.hostPort() + " 200\n"), std::string::npos) << log;
    // Inside the tunnel the requests are encrypted, so squid sees only the CONNECT. A GET in its
    // log would mean that the proxy had been asked for the file itself.
    EXPECT_EQ(log.find("GET "), std::string::npos) << log;
    EXPECT_NE(nginx.accessLog().find("/game/v1/s3ver.dat"), std::string::npos);
}

TEST_F(UpdateThroughSquid, NoProxyExemptsTheServer) {
    NginxServer nginx(site_.path());
    ASSERT_TRUE(nginx.ok()) << nginx.startError();
    ScopedVariable proxy("http_proxy", squid_->url());
    ScopedVariable exempt("no_proxy", "localhost, 127.0.0.0/8");
    EXPECT_EQ(update(nginx), 0);
    EXPECT_EQ(squid_->accessLog(), "");
}

}  // namespace
