#include "net/address_race.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;
using platform::ConnectState;
using platform::IpEndpoint;
using platform::SocketHandle;

struct Attempt {
    SocketHandle socket;
    IpEndpoint peer;
};

int32_t msUntil(Clock::time_point moment) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - Clock::now());
    return static_cast<int32_t>(std::max<int64_t>(0, left.count()));
}

class Race {
  public:
    Race(const std::vector<IpEndpoint>& peers, ConnectAttempts& attempts, const RaceTiming& timing)
        : peers_(peers),
          attempts_(attempts),
          timing_(timing),
          deadline_(Clock::now() + std::chrono::milliseconds(std::max(0, timing.timeoutMs))) {}

    ~Race() {
        for (const Attempt& attempt : running_) {
            attempts_.abandon(attempt.socket);
        }
    }

    RaceResult run(const StopCheck& stopped) {
        for (;;) {
            if (stopped()) {
                return ended(RaceResult::Outcome::kStopped);
            }
            if (next_ < peers_.size() && (running_.empty() || Clock::now() >= nextStart_)) {
                startNext();
                continue;
            }
            if (running_.empty()) {
                return ended(anyOpened_ ? RaceResult::Outcome::kFailed
                                        : RaceResult::Outcome::kNoSocket);
            }
            if (timing_.timeoutMs >= 0 && Clock::now() >= deadline_) {
                return ended(RaceResult::Outcome::kTimedOut);
            }
            if (auto winner = waitOnce()) {
                return *winner;
            }
        }
    }

  private:
    void startNext() {
        const IpEndpoint& peer = peers_[next_++];
        const SocketHandle socket = attempts_.start(peer);
        anyOpened_ = anyOpened_ || socket != platform::kNoSocket;
        if (socket != platform::kNoSocket) {
            running_.push_back({socket, peer});
            nextStart_ = Clock::now() + std::chrono::milliseconds(timing_.attemptDelayMs);
        }
    }

    // The winner, when one connected.
    std::optional<RaceResult> waitOnce() {
        int32_t waitMs = kStopCheckMs;
        if (next_ < peers_.size()) {
            waitMs = std::min(waitMs, msUntil(nextStart_));
        }
        if (timing_.timeoutMs >= 0) {
            waitMs = std::min(waitMs, msUntil(deadline_));
        }
        std::vector<SocketHandle> sockets;
        for (const Attempt& attempt : running_) {
            sockets.push_back(attempt.socket);
        }
        const std::vector<ConnectState> states = attempts_.wait(sockets, waitMs);
        std::vector<Attempt> stillRunning;
        for (size_t index = 0; index < running_.size(); ++index) {
            const ConnectState state =
                index < states.size() ? states[index] : ConnectState::kPending;
            if (state == ConnectState::kConnected) {
                return won(index);
            }
            if (state == ConnectState::kFailed) {
                error_ = attempts_.failure(running_[index].socket);
                attempts_.abandon(running_[index].socket);
                // A refused or unreachable address hands over at once.
                nextStart_ = Clock::now();
            } else {
                stillRunning.push_back(running_[index]);
            }
        }
        running_ = std::move(stillRunning);
        return std::nullopt;
    }

    RaceResult won(size_t index) {
        RaceResult result{RaceResult::Outcome::kConnected, running_[index].socket,
                          running_[index].peer, 0};
        running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(index));
        return result;
    }

    RaceResult ended(RaceResult::Outcome outcome) const {
        RaceResult result;
        result.outcome = outcome;
        result.error = error_;
        return result;
    }

    const std::vector<IpEndpoint>& peers_;
    ConnectAttempts& attempts_;
    const RaceTiming timing_;
    const Clock::time_point deadline_;
    size_t next_ = 0;
    Clock::time_point nextStart_ = Clock::now();
    std::vector<Attempt> running_;
    bool anyOpened_ = false;
    int32_t error_ = 0;
};

}  // namespace

std::vector<IpEndpoint> raceOrder(const std::vector<IpEndpoint>& addresses) {
    std::vector<IpEndpoint> v6;
    std::vector<IpEndpoint> v4;
    for (const IpEndpoint& address : addresses) {
        std::vector<IpEndpoint>& family = address.family == platform::IpFamily::kV6 ? v6 : v4;
        if (std::find(family.begin(), family.end(), address) == family.end()) {
            family.push_back(address);
        }
    }
    std::vector<IpEndpoint> ordered;
    for (size_t index = 0; index < std::max(v6.size(), v4.size()); ++index) {
        for (const std::vector<IpEndpoint>* family : {&v6, &v4}) {
            if (index < family->size()) {
                ordered.push_back((*family)[index]);
            }
        }
    }
    return ordered;
}

RaceResult raceConnects(const std::vector<IpEndpoint>& peers, ConnectAttempts& attempts,
                        const RaceTiming& timing, const StopCheck& stopped) {
    return Race(peers, attempts, timing).run(stopped);
}
