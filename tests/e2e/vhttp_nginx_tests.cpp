/*
 * Downloads from a real nginx over plain HTTP, first through VHttp directly and then through the
 * `vela fetch` program. The suite shares one server and one 32 MiB file, whose bytes also stay in
 * memory, so whole bodies and ranges are compared with the original. The tests only read this
 * shared state, so they do not depend on their order. One test puts a LatencyProxy in between to
 * count connections.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "net/vhttp.h"
#include "tests/support/child_process.h"
#include "tests/support/latency_proxy.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kBigSize = 32 * 1024 * 1024;

std::string pseudoRandomBytes(size_t size) {
    // The fixed seed gives the same bytes on every run, so a mismatch can be reproduced.
    std::mt19937_64 generator(20261215);
    std::string bytes(size, '\0');
    for (size_t at = 0; at < size; at += 8) {
        uint64_t word = generator();
        // The last copy is cut to what is left, so a size that is not a multiple of 8 does not
        // write past the end.
        std::memcpy(&bytes[at], &word, std::min<size_t>(8, size - at));
    }
    return bytes;
}

bool sameBytes(const MemStream& body, const std::string& expected) {
    // The sizes are compared first, so memcmp never reads beyond the shorter of the two.
    return body.size() == expected.size() &&
           std::memcmp(body.data(), expected.data(), expected.size()) == 0;
}

// One server and one large file for the whole suite: making 32 MiB takes
// longer than any single test here.
class AgainstNginx : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = std::make_unique<TempDir>();
        big_ = std::make_unique<std::string>(pseudoRandomBytes(kBigSize));
        root_->write("files/big.bin", *big_);
        server_ = std::make_unique<NginxServer>(root_->path());
    }
    static void TearDownTestSuite() {
        // The server stops before the folder it serves is removed.
        server_.reset();
        big_.reset();
        root_.reset();
    }
    void SetUp() override { ASSERT_TRUE(server_->ok()) << server_->startError(); }

    static std::string url(const std::string& path) {
        return "http://" + server_->hostPort() + path;
    }

    static std::unique_ptr<TempDir> root_;
    static std::unique_ptr<std::string> big_;
    static std::unique_ptr<NginxServer> server_;
};

std::unique_ptr<TempDir> AgainstNginx::root_;
std::unique_ptr<std::string> AgainstNginx::big_;
std::unique_ptr<NginxServer> AgainstNginx::server_;

TEST_F(AgainstNginx, FetchesALargeFileWhole) {
    VHttp http;
    RefPtr<MemStream> body = http.requestUrl(url("/files/big.bin"), 10000, 3, 0, -1);
    ASSERT_TRUE(body);
    EXPECT_EQ(http.statusCode(), 200);
    EXPECT_TRUE(sameBytes(*body, *big_));
}

TEST_F(AgainstNginx, FetchesRanges) {
    struct Case {
        const char* name;
        uint32_t start;
        int32_t length;
        size_t expectedLength;
    };
    // expectedLength differs from length only for the open end: from 33550432 to the end of
    // 33554432 bytes leaves 4000. The other ranges end inside the file, so they come back at full
    // length.
    const Case cases[] = {
        {"near the head", 1, 1000, 1000},
        {"middle", 12345, 65536, 65536},
        {"open end", kBigSize - 4000, -1, 4000},
        {"large middle", 1000000, 20000000, 20000000},
    };
    for (const Case& c : cases) {
        VHttp http;
        RefPtr<MemStream> body =
            http.requestUrl(url("/files/big.bin"), 10000, 3, c.start, c.length);
        ASSERT_TRUE(body) << c.name;
        EXPECT_EQ(http.statusCode(), 206) << c.name;
        EXPECT_TRUE(sameBytes(*body, big_->substr(c.start, c.expectedLength))) << c.name;
    }
}

TEST_F(AgainstNginx, MissingFileIsAnEmptyResultWithoutRetries) {
    VHttp http;
    EXPECT_FALSE(http.requestUrl(url("/files/missing.bin"), 10000, 3, 0, -1));
    EXPECT_EQ(http.statusCode(), 404);
    // Three attempts are allowed, but a 404 counts as permanent, since asking again would not
    // change it.
    EXPECT_EQ(http.lastFailure(), HttpFailure::kPermanent);
    EXPECT_EQ(http.lastFailureText(), "HTTP 404");
}

TEST_F(AgainstNginx, OneKeptConnectionCarriesEveryRequest) {
    // The proxy adds no delay here; it is there for its connection count.
    LatencyProxy proxy(server_->port(), 0);
    VHttp http;
    for (int i = 0; i < 20; ++i) {
        uint64_t start = static_cast<uint64_t>(i) * 100000 + 1;
        RefPtr<MemStream> body = http.request(proxy.hostPort(), "/files/big.bin", 10000, 1, start,
                                              i % 2 == 0 ? 1000 : 50000);
        ASSERT_TRUE(body) << i << ": " << http.lastFailureText();
        EXPECT_TRUE(sameBytes(*body, big_->substr(start, i % 2 == 0 ? 1000 : 50000))) << i;
    }
    RefPtr<MemStream> missing =
        http.request(proxy.hostPort(), "/files/missing.bin", 10000, 1, 0, -1);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(http.request(proxy.hostPort(), "/files/big.bin", 10000, 1, 5, 10));
    // The twenty ranges and the 404 share the first connection, and the request after the 404
    // opens the second.
    EXPECT_EQ(proxy.connectionCount(), 2) << "a 404 with a body ends its connection";
}

TEST_F(AgainstNginx, VelaFetchWritesTheFile) {
    TempDir out;
    const std::string path = out.file("big.bin");
    ChildProcess fetch({VELA_PROGRAM, "fetch", url("/files/big.bin"), "-o", path});
    ASSERT_EQ(fetch.wait(60000), 0) << fetch.errors();
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing 32 MiB of binary data, as
    // EXPECT_EQ would try to do.
    EXPECT_TRUE(TempDir::read(path) == *big_);
    EXPECT_EQ(fetch.errors(), "") << "no progress line when stderr is not a terminal";
}

TEST_F(AgainstNginx, VelaFetchFailureLeavesNoFile) {
    TempDir out;
    const std::string path = out.file("missing.bin");
    const std::string missing = url("/files/missing.bin");
    ChildProcess fetch({VELA_PROGRAM, "fetch", missing, "-o", path, "--attempts", "2"});
    EXPECT_EQ(fetch.wait(60000), 1);
    EXPECT_EQ(fetch.errors(), "vela fetch: cannot fetch " + missing + ": HTTP 404\n");
    EXPECT_FALSE(std::filesystem::exists(path));
    // Neither the target nor a partial file under the ".part" name may remain after a failure.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

}  // namespace
