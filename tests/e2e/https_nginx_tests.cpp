// HTTPS against nginx with certificates made by the test: trust, refusals by
// cause, keep-alive and resumed sessions, redirects between the schemes, and
// whole updates through `vela update`.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/tls_client.h"
#include "net/vhttp.h"
#include "tests/e2e/publish_now.h"
#include "tests/support/child_process.h"
#include "tests/support/gzip_text.h"
#include "tests/support/named_rows.h"
#include "tests/support/nginx_server.h"
#include "tests/support/program_under_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

namespace {

// A null body becomes "<empty>", so a failed request shows up as a readable mismatch in EXPECT_EQ
// instead of a null dereference. A body of zero bytes gives an empty string, which keeps the two
// cases apart.
std::string text(const RefPtr<MemStream>& body) {
    return body ? std::string(body->data(), body->size()) : "<empty>";
}

size_t countOf(const std::string& log, const std::string& part) {
    size_t count = 0;
    for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// nginx logs a request once its answer went out, which may be after the
// client has read it.
std::string logOfRequests(const NginxServer& nginx, size_t requests) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string log = nginx.accessLog();
    // Each finished request adds one line, so newlines count requests. When the deadline passes,
    // the log is returned as it stands and the caller's own checks fail, rather than the test
    // hanging.
    while (countOf(log, "\n") < requests && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        log = nginx.accessLog();
    }
    return log;
}

// The connection numbers that nginx's TLS access log names, one per request.
std::vector<std::string> connectionsIn(const std::string& log) {
    std::vector<std::string> connections;
    const std::string key = "connection=";
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
        const size_t start = at + key.size();
        // The number ends at the next space: "connection=7 reused=." gives "7". With no space
        // after it, find returns npos and substr takes the rest of the log.
        connections.push_back(log.substr(start, log.find(' ', start) - start));
    }
    return connections;
}

// The authority and the certificates of the whole suite; each test trusts
// nothing but what it says.
class OverHttps : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        keys_ = std::make_unique<TempDir>();
        authority_ = std::make_unique<TestCertificates>(keys_->path(), "vela-test-ca");
        server_ = authority_->issue("server", "DNS:localhost,IP:127.0.0.1");
    }
    static void TearDownTestSuite() {
        // The authority was given the path of the keys_ folder, so it goes before the folder does.
        authority_.reset();
        keys_.reset();
    }
    void SetUp() override {
        // Problems in SetUpTestSuite are reported here: a fatal failure in SetUp keeps the body of
        // the test from running.
        ASSERT_TRUE(authority_->ok());
        ASSERT_FALSE(server_.certificateFile.empty());
        site.write("files/a.txt", "first file");
        site.write("files/b.txt", "second file");
    }
    // trustCaFile is not tied to a VHttp, so a test's setting would outlive its client and reach
    // the next test in the same process.
    void TearDown() override { trustCaFile(""); }

    // The extra lines go into the nginx configuration, for instance whole location blocks. Options
    // not named here, such as tlsProtocols, keep their defaults.
    static NginxOptions tls(const TestCertificates::Issued& issued, std::string lines = "") {
        return {issued.certificateFile, issued.keyFile, std::move(lines)};
    }

    static std::unique_ptr<TempDir> keys_;
    static std::unique_ptr<TestCertificates> authority_;
    static TestCertificates::Issued server_;

    // The folder that nginx serves. gtest makes a new fixture object for each test, so files
    // written by one test are not seen by another.
    TempDir site;
};

std::unique_ptr<TempDir> OverHttps::keys_;
std::unique_ptr<TestCertificates> OverHttps::authority_;
TestCertificates::Issued OverHttps::server_;

TEST_F(OverHttps, TrustsAPrivateAuthorityGivenAsCaFile) {
    NginxServer nginx(site.path(), tls(server_));
    ASSERT_TRUE(nginx.ok()) << nginx.startError();
    trustCaFile(authority_->caFile());
    VHttp http;
    EXPECT_EQ(text(http.requestUrl(nginx.url("/files/a.txt"), 5000, 1, 0, -1)), "first file")
        << http.lastFailureText();
    // By name: sent as SNI and checked against the certificate's names.
    const std::string byName = "https://localhost:" + std::to_string(nginx.port());
    EXPECT_EQ(text(http.request(byName, "/files/b.txt", 5000, 1, 0, -1)), "second file")
        << http.lastFailureText();
}

TEST_F(OverHttps, SpeaksTls12AndTls13) {
    trustCaFile(authority_->caFile());
    for (const char* protocol : {"TLSv1.2", "TLSv1.3"}) {
        // Each server offers a single protocol version, so an answer already shows that the client
        // can speak it. The log then confirms which version was agreed on.
        NginxOptions options = tls(server_);
        options.tlsProtocols = protocol;
        NginxServer nginx(site.path(), options);
        ASSERT_TRUE(nginx.ok()) << nginx.startError();
        VHttp http;
        EXPECT_EQ(text(http.requestUrl(nginx.url("/files/a.txt"), 5000, 1, 0, -1)), "first file")
            << protocol << ": " << http.lastFailureText();
        EXPECT_NE(logOfRequests(nginx, 1).find(std::string("protocol=") + protocol),
                  std::string::npos);
    }
}

TEST_F(OverHttps, TrustsTheAuthorityThatSslCertFileNames) {
    NginxServer nginx(site.path(), tls(server_));
    ASSERT_TRUE(nginx.ok()) << nginx.startError();
    VHttp http;
    // This must fail first: it shows that the authority is not trusted by default, so the later
    // success can only come from the variable.
    EXPECT_FALSE(http.requestUrl(nginx.url("/files/a.txt"), 5000, 1, 0, -1));
    ::setenv("SSL_CERT_FILE", authority_->caFile().c_str(), 1);
    // The same client asks again, so the variable has to take effect on a client that already
    // exists and has already been refused.
    RefPtr<MemStream> body = http.requestUrl(nginx.url("/files/a.txt"), 5000, 1, 0, -1);
    ::unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(text(body), "first file") << http.lastFailureText();
}

// Each row spoils exactly one of issuer, names and dates and leaves the other two right, so the
// expected cause is the only possible one. Days count from the present: -1 to 30 is valid now,
// while -30 to -1 ended yesterday.
struct RefusedRow : NamedRow {
    bool trustedIssuer;
    const char* altNames;
    int fromDays;
    int toDays;
    const char* cause;
};

class RefusedCertificate : public OverHttps, public testing::WithParamInterface<RefusedRow> {};

TEST_P(RefusedCertificate, IsAPermanentFailureNamingItsCause) {
    const RefusedRow& row = GetParam();
    TempDir folder;
    TestCertificates stranger(folder.path(), "stranger-ca");
    // The client trusts only authority_, so a certificate from stranger fails on its issuer even
    // though its name and dates are right.
    TestCertificates& issuer = row.trustedIssuer ? *authority_ : stranger;
    NginxServer nginx(site.path(),
                      tls(issuer.issue("refused", row.altNames, row.fromDays, row.toDays)));
    ASSERT_TRUE(nginx.ok()) << nginx.startError();
    trustCaFile(authority_->caFile());
    VHttp http;
    http.setRetrySleepForTesting([](uint32_t) {});
    // Five attempts are allowed, yet the failure must be classed as permanent. The sleep is
    // replaced above so that any retry would not slow the test.
    EXPECT_FALSE(http.requestUrl(nginx.url("/files/a.txt"), 5000, 5, 0, -1));
    EXPECT_EQ(http.lastFailure(), HttpFailure::kPermanent);
    EXPECT_EQ(http.lastFailureText(), std::string(row.cause) + " (" + nginx.hostPort() + ")");
    EXPECT_EQ(nginx.accessLog(), "") << "no request may go out";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedCertificate,
    testing::Values(RefusedRow{"Untrusted", false, "IP:127.0.0.1", -1, 30,
                               "certificate not trusted"},
                    RefusedRow{"ForAnotherHost", true, "DNS:cdn.example,IP:10.9.8.7", -1, 30,
                               "certificate is for another host"},
                    RefusedRow{"Expired", true, "IP:127.0.0.1", -30, -1, "certificate expired"}),
    RowName());

TEST_F(OverHttps, RangesAndRequestsSentAheadShareOneConnection) {
    NginxServer nginx(site.path(), tls(server_));
    ASSERT_TRUE(nginx.ok()) << nginx.startError();
    trustCaFile(authority_->caFile());
    const std::string origin = "https://" + nginx.hostPort();
    VHttp http;
    // Both requests go out before either answer is read. The calls below ask for the same paths in
    // the same order and pick up those answers.
    http.sendAhead(origin, {"/files/a.txt", "/files/b.txt"}, 5000);
    EXPECT_EQ(text(http.request(origin, "/files/a.txt", 5000, 1, 0, -1)), "first file");
    EXPECT_EQ(text(http.request(origin, "/files/b.txt", 5000, 1, 0, -1)), "second file");
    // Four bytes from offset 6 of "first file" are "file", and status 206 confirms that the server
    // sent a range rather than the whole body.
    EXPECT_EQ(text(http.request(origin, "/files/a.txt", 5000, 1, 6, 4)), "file");
    EXPECT_EQ(http.statusCode(), 206);
    const std::vector<std::string> connections = connectionsIn(logOfRequests(nginx, 3));
    // Three requests must leave exactly three entries. A request that was sent ahead and then sent
    // again would add a fourth.
    ASSERT_EQ(connections.size(), 3u);
    EXPECT_EQ(connections[1], connections[0]);
    EXPECT_EQ(connections[2], connections[0]);
}

// nginx sends the first 64 KiB of each answer at once and then next to
// nothing, so each attempt times out part-way and the next asks for the rest.
TEST_F(OverHttps, ABodyBrokenOffResumesWithARange) {
    std::string big(200 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        // The first term alone repeats every 256 bytes; i / 251 shifts it, so byte 0 is 0 but byte
        // 256 is 1. A piece joined at the wrong offset therefore shows up in the comparison.
        big[i] = static_cast<char>(i * 7 + i / 251);
    }
    site.write("slow/big.bin", big);
    NginxServer nginx(
        site.path(), tls(server_, "    location /slow/ { limit_rate_after 64k; limit_rate 1; }\n"));
    ASSERT_TRUE(nginx.ok()) << nginx.startError();
    trustCaFile(authority_->caFile());
    VHttp http;
    http.setRetrySleepForTesting([](uint32_t) {});
    // At 64 KiB per answer, 200 KiB takes four attempts (64 + 64 + 64 + 8), so ten leave room. The
    // 400 ms time-out is what ends each stalled attempt, and it keeps the test short.
    RefPtr<MemStream> body = http.requestUrl(nginx.url("/slow/big.bin"), 400, 10, 0, -1);
    EXPECT_EQ(text(body), big) << http.lastFailureText();
    // The status belongs to the last answer, which carried only the remaining range.
    EXPECT_EQ(http.statusCode(), 206);
}

TEST_F(OverHttps, LaterConnectionsResumeTheFirstSession) {
    NginxServer nginx(site.path(), tls(server_));
    ASSERT_TRUE(nginx.ok()) << nginx.startError();
    trustCaFile(authority_->caFile());
    // The earlier clients stay alive in the vector, and each new one opens its own connection. A
    // resumed session must therefore be shared between VHttp objects, not kept inside one.
    std::vector<std::unique_ptr<VHttp>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<VHttp>());
        EXPECT_EQ(text(clients.back()->requestUrl(nginx.url("/files/a.txt"), 5000, 1, 0, -1)),
                  "first file");
    }
    const std::string log = logOfRequests(nginx, 4);
    // nginx logs "." for a full handshake and "r" for a resumed session, so only the first of the
    // four connections may pay for a full one.
    EXPECT_EQ(countOf(log, "reused=."), 1u) << log;
    EXPECT_EQ(countOf(log, "reused=r"), 3u) << log;
}

TEST_F(OverHttps, ARedirectFromHttpsToPlainHttpIsRefused) {
    // The plain server starts first because its port has to be written into the redirect of the
    // other one.
    NginxServer plain(site.path());
    ASSERT_TRUE(plain.ok()) << plain.startError();
    NginxServer nginx(site.path(), tls(server_, "    location /down/ { return 301 " +
                                                    plain.url("/files/a.txt") + "; }\n"));
    ASSERT_TRUE(nginx.ok()) << nginx.startError();
    trustCaFile(authority_->caFile());
    VHttp http;
    EXPECT_FALSE(http.requestUrl(nginx.url("/down/a.txt"), 5000, 3, 0, -1));
    EXPECT_EQ(http.lastFailure(), HttpFailure::kPermanent);
    EXPECT_EQ(http.lastFailureText(), "HTTP 301 from " + nginx.hostPort() +
                                          " leads from HTTPS to plain HTTP (" +
                                          plain.url("/files/a.txt") + ")");
    // The empty log shows that the target of the redirect was never asked, not merely that its
    // answer was dropped.
    EXPECT_EQ(plain.accessLog(), "");
}

// A game build published as the publisher does and installed by `vela update`.
class VelaUpdateOverHttps : public OverHttps {
  protected:
    void SetUp() override {
        OverHttps::SetUp();
        build.write("data/a b.txt", "a name with a space");
        // Unencoded, '#' would start a fragment and '%' an escape, so this name installs only if
        // the whole path is percent-encoded on its way to the server.
        build.write("数据/岚烬 #1%.txt", "a Chinese name");
        // Publishing into site/game as v1 puts the build at /game/v1 on any nginx that serves this
        // site.
        ASSERT_NO_FATAL_FAILURE(publishNow(build.path(), site.file("game"), "v1"));
    }

    // Under Wine with VELA_WINDOWS_BUILD, so the Windows build's TLS is
    // tested against the same servers.
    ChildProcess& update(const std::string& server) {
        std::vector<std::string> command = programCommand(programFile(VELA_PROGRAM));
        command.insert(command.end(), {"update", "--root", install.path(), "--server", server,
                                       "--ca-file", authority_->caFile(), "--attempts", "2"});
        // The child is kept in the fixture so that the returned reference stays valid until the
        // next update() or the end of the test. Since it has been waited for here, a later wait(0)
        // returns the stored status.
        run = std::make_unique<ChildProcess>(command);
        run->wait(60000);
        return *run;
    }

    void expectInstalled() {
        EXPECT_EQ(TempDir::read(install.file("data/a b.txt")), "a name with a space");
        EXPECT_EQ(TempDir::read(install.file("数据/岚烬 #1%.txt")), "a Chinese name");
    }

    TempDir build;
    TempDir install;
    std::unique_ptr<ChildProcess> run;
};

TEST_F(VelaUpdateOverHttps, InstallsNamesWithSpacesAndChineseCharacters) {
    NginxServer nginx(site.path(), tls(server_));
    ASSERT_TRUE(nginx.ok()) << nginx.startError();
    ChildProcess& vela = update(nginx.url("/game/v1"));
    EXPECT_EQ(vela.wait(0), 0) << vela.errors();
    expectInstalled();
}

TEST_F(VelaUpdateOverHttps, RefusesAServerCertifiedByAnAuthorityItDoesNotTrust) {
    TempDir folder;
    TestCertificates stranger(folder.path(), "stranger-ca");
    // The address matches and the dates are left at their defaults, so the issuer is what the
    // client has to object to.
    NginxServer nginx(site.path(), tls(stranger.issue("server", "IP:127.0.0.1")));
    ASSERT_TRUE(nginx.ok()) << nginx.startError();
    ChildProcess& vela = update(nginx.url("/game/v1"));
    EXPECT_NE(vela.wait(0), 0);
    EXPECT_NE(vela.errors().find("certificate not trusted"), std::string::npos) << vela.errors();
    EXPECT_EQ(nginx.accessLog(), "");
}

// Only the compressed manifest is on the server: nginx answers a client that
// does not take gzip with 404.
TEST_F(VelaUpdateOverHttps, ReadsAManifestServedGzipStatic) {
    const std::string manifest = site.file("game/v1/s3ver.dat");
    site.write("game/v1/s3ver.dat.gz", gzipText(TempDir::read(manifest)));
    // The plain manifest goes only after it has been read and compressed. Left in place, it could
    // be served to a client that does not take gzip, and the test would prove nothing.
    ASSERT_EQ(std::remove(manifest.c_str()), 0);
    NginxServer nginx(site.path(), tls(server_, "    gzip_static on;\n"));
    ASSERT_TRUE(nginx.ok()) << nginx.startError();
    ChildProcess& vela = update(nginx.url("/game/v1"));
    EXPECT_EQ(vela.wait(0), 0) << vela.errors();
    expectInstalled();
}

TEST_F(VelaUpdateOverHttps, FollowsRedirectsFromPlainHttpToHttps) {
    NginxServer secure(site.path(), tls(server_));
    ASSERT_TRUE(secure.ok()) << secure.startError();
    // Each hop keeps the rest of the path as it was sent, encoded.
    const auto hop = [](const std::string& from, int code, const std::string& to) {
        return "    location /" + from + "/ { if ($request_uri ~ ^/" + from + "/(.*)$) { return " +
               std::to_string(code) + " " + to + "$1; } }\n";
    };
    NginxServer plain(site.path(), {"", "",
                                    hop("old", 301, "/mid/") + hop("mid", 308, "/last/") +
                                        hop("last", 302, secure.url("/game/"))});
    ASSERT_TRUE(plain.ok()) << plain.startError();
    ChildProcess& vela = update(plain.url("/old/v1"));
    EXPECT_EQ(vela.wait(0), 0) << vela.errors();
    expectInstalled();
    const std::string log = plain.accessLog();
    // The quote closes the logged request line, so only a status code can match, not the same
    // digits in a path or a size.
    EXPECT_NE(log.find("\" 301 "), std::string::npos) << log;
    EXPECT_NE(log.find("\" 308 "), std::string::npos) << log;
    EXPECT_NE(log.find("\" 302 "), std::string::npos) << log;
}

}  // namespace
