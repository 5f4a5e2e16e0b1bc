#include "net/address_race.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using platform::ConnectState;
using platform::SocketHandle;

int64_t msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

platform::IpEndpoint v4(uint8_t last) {
    return platform::toIpEndpoint({0x0A000000u | last, 80});
}

platform::IpEndpoint v6(uint8_t last) {
    platform::IpEndpoint endpoint;
    endpoint.family = platform::IpFamily::kV6;
    endpoint.address[0] = 0x20;
    endpoint.address[15] = last;
    endpoint.port = 80;
    return endpoint;
}

// How one scripted peer answers, counted from its attempt's start.
struct Answer {
    ConnectState state = ConnectState::kPending;  // kPending: never answers
    int32_t afterMs = 0;
};

// Attempts whose sockets are the peers' numbers, from 1 in order of start.
class ScriptedAttempts final : public ConnectAttempts {
  public:
    explicit ScriptedAttempts(std::vector<Answer> answers) : answers_(std::move(answers)) {}

    SocketHandle start(const platform::IpEndpoint&) override {
        started_.push_back(Clock::now());
        return static_cast<SocketHandle>(started_.size());
    }

    std::vector<ConnectState> wait(const std::vector<SocketHandle>& sockets,
                                   int32_t timeoutMs) override {
        const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            std::vector<ConnectState> states;
            for (SocketHandle socket : sockets) {
                states.push_back(stateOf(socket));
            }
            const bool settled = std::any_of(states.begin(), states.end(), [](ConnectState s) {
                return s != ConnectState::kPending;
            });
            if (settled || Clock::now() >= until) {
                return states;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int32_t failure(SocketHandle socket) override { return static_cast<int32_t>(100 + socket); }
    void abandon(SocketHandle socket) override { abandoned_.push_back(socket); }

    Clock::time_point startOf(SocketHandle socket) const { return started_.at(socket - 1); }
    size_t startCount() const { return started_.size(); }
    std::vector<SocketHandle> abandoned() const { return abandoned_; }

  private:
    ConnectState stateOf(SocketHandle socket) const {
        const Answer& answer = answers_.at(socket - 1);
        const bool due = msBetween(startOf(socket), Clock::now()) >= answer.afterMs;
        return due ? answer.state : ConnectState::kPending;
    }

    std::vector<Answer> answers_;
    std::vector<Clock::time_point> started_;
    std::vector<SocketHandle> abandoned_;
};

const Answer kSilent{};

bool never() {
    return false;
}

TEST(AddressRace, SilentFirstAddressGetsTheAttemptDelayAlone) {
    ScriptedAttempts attempts({kSilent, {ConnectState::kConnected, 0}});
    const auto result = raceConnects({v6(1), v4(2)}, attempts, {40, 2000}, never);
    ASSERT_EQ(result.outcome, RaceResult::Outcome::kConnected);
    EXPECT_EQ(result.socket, 2);
    EXPECT_EQ(result.peer, v4(2));
    const int64_t gap = msBetween(attempts.startOf(1), attempts.startOf(2));
    EXPECT_GE(gap, 40);
    EXPECT_LT(gap, 90);
    EXPECT_EQ(attempts.abandoned(), std::vector<SocketHandle>{1});
}

TEST(AddressRace, FailedAttemptStartsTheNextAtOnce) {
    ScriptedAttempts attempts({kSilent, {ConnectState::kFailed, 5}, {ConnectState::kConnected, 0}});
    const auto result = raceConnects({v6(1), v4(2), v6(3)}, attempts, {40, 2000}, never);
    ASSERT_EQ(result.outcome, RaceResult::Outcome::kConnected);
    EXPECT_EQ(result.socket, 3);
    EXPECT_LT(msBetween(attempts.startOf(2), attempts.startOf(3)), 25);
}

TEST(AddressRace, FirstToConnectWinsAndTheRestAreAbandoned) {
    ScriptedAttempts attempts(
        {{ConnectState::kConnected, 200}, {ConnectState::kConnected, 10}, kSilent});
    const auto result = raceConnects({v6(1), v4(2), v6(3)}, attempts, {30, 2000}, never);
    ASSERT_EQ(result.outcome, RaceResult::Outcome::kConnected);
    EXPECT_EQ(result.socket, 2);
    EXPECT_EQ(attempts.startCount(), 2u);
    EXPECT_EQ(attempts.abandoned(), std::vector<SocketHandle>{1});
}

TEST(AddressRace, EveryAddressFailingGivesTheLastReason) {
    ScriptedAttempts attempts({{ConnectState::kFailed, 0}, {ConnectState::kFailed, 5}});
    const auto result = raceConnects({v6(1), v4(2)}, attempts, {1000, -1}, never);
    EXPECT_EQ(result.outcome, RaceResult::Outcome::kFailed);
    EXPECT_EQ(result.error, 102);
    EXPECT_EQ(attempts.abandoned(), (std::vector<SocketHandle>{1, 2}));
}

TEST(AddressRace, TimeOutCoversTheWholeRace) {
    ScriptedAttempts attempts({kSilent, kSilent});
    const auto start = Clock::now();
    const auto result = raceConnects({v6(1), v4(2)}, attempts, {20, 60}, never);
    EXPECT_EQ(result.outcome, RaceResult::Outcome::kTimedOut);
    EXPECT_LT(msBetween(start, Clock::now()), 150);
    EXPECT_EQ(attempts.abandoned(), (std::vector<SocketHandle>{1, 2}));
}

TEST(AddressRace, StopEndsTheRacePromptly) {
    ScriptedAttempts attempts({kSilent});
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        stop = true;
    });
    const auto start = Clock::now();
    const auto result = raceConnects({v6(1)}, attempts, {250, 1000}, [&] { return stop.load(); });
    const int64_t took = msBetween(start, Clock::now());
    stopper.join();
    EXPECT_EQ(result.outcome, RaceResult::Outcome::kStopped);
    EXPECT_LT(took, 30 + 100);
    EXPECT_EQ(attempts.abandoned(), std::vector<SocketHandle>{1});
}

TEST(AddressRace, OrderPutsIpv6FirstAndAlternatesFamilies) {
    EXPECT_EQ(raceOrder({v4(1), v4(2), v4(1), v6(3), v4(4), v6(5), v6(3)}),
              (std::vector<platform::IpEndpoint>{v6(3), v4(1), v6(5), v4(2), v4(4)}));
}

}  // namespace
