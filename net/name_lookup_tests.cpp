/*
 * Calls lookUpHost with resolvers made up in the tests, so no real name lookup takes place. The
 * tests cover literal addresses, a successful answer and a stop during the pauses.
 */
#include "net/name_lookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/named_rows.h"

namespace {

using Clock = std::chrono::steady_clock;

struct LiteralRow : NamedRow {
    const char* host;
    platform::IpFamily family;
};

class LiteralHost : public testing::TestWithParam<LiteralRow> {};

TEST_P(LiteralHost, NeedsNoLookup) {
    // Atomic because the resolver would run on a helper thread if the lookup ever called it.
    std::atomic<int> asked{0};
    const auto found = lookUpHost(
        GetParam().host,
        [&](const std::string&) {
            ++asked;
            return std::vector<platform::IpEndpoint>{};
        },
        [] { return false; });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].family, GetParam().family);
    EXPECT_EQ(asked, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, LiteralHost,
                         testing::Values(LiteralRow{"Ipv4", "10.0.0.1", platform::IpFamily::kV4},
                                         LiteralRow{"Ipv6", "::1", platform::IpFamily::kV6}),
                         RowName());

TEST(NameLookup, HandsOnEveryAddressTheResolverFound) {
    // An IPv6 and an IPv4 address together show that neither family is filtered out and that their
    // order is kept. The resolver may borrow this vector because the stop check stays false, so
    // lookUpHost waits for its answer.
    const std::vector<platform::IpEndpoint> answer = {*platform::parseIpv6("2001:db8::1"),
                                                      platform::toIpEndpoint({0x0A000001, 0})};
    EXPECT_EQ(lookUpHost(
                  "cdn.test", [&](const std::string&) { return answer; }, [] { return false; }),
              answer);
}

TEST(NameLookup, StopEndsThePausesBetweenTries) {
    const auto start = Clock::now();
    // This resolver refers to nothing outside itself, so a helper left behind could not touch a
    // dead variable.
    const auto found = lookUpHost(
        "unknown.test", [](const std::string&) { return std::vector<platform::IpEndpoint>{}; },
        [&] { return Clock::now() - start > std::chrono::milliseconds(50); });
    EXPECT_TRUE(found.empty());
    // The limit of 150 ms lies below one full pause of 300 ms, so a pause that ignored the stop at
    // 50 ms would fail here.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(150));
}

}  // namespace
