/*
 * Turns a host into addresses without letting a slow resolver hold up a stop. A literal address is
 * answered at once; a name goes to askOnce, which runs the resolver on a detached thread and waits
 * in short slices, with a pause after each empty answer. The Answer shared by both threads carries
 * the result across.
 */
#include "net/name_lookup.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "base/log.h"
#include "net/net_address.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shared by the waiting thread and the helper, which may outlive the wait.
struct Answer {
    // Guards done and addresses.
    std::mutex mutex;
    std::condition_variable arrived;
    bool done = false;
    std::vector<platform::IpEndpoint> addresses;
};

std::optional<std::vector<platform::IpEndpoint>> askOnce(const std::string& host,
                                                         const Resolver& resolver,
                                                         const StopCheck& stopped) {
    // Shared ownership keeps the Answer alive for a helper that finishes after the caller has
    // stopped waiting.
    auto answer = std::make_shared<Answer>();
    std::thread([answer, host, resolver] {
        // Runs before the lock is taken; holding the lock here would keep the waiting thread from
        // waking to ask stopped.
        std::vector<platform::IpEndpoint> found = resolver(host);
        std::lock_guard<std::mutex> lock(answer->mutex);
        answer->addresses = std::move(found);
        answer->done = true;
        answer->arrived.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(answer->mutex);
    // Returns the value of done, so false means that a slice of kStopCheckMs passed without an
    // answer. An answer that has arrived wins over a stop.
    while (!answer->arrived.wait_for(lock, std::chrono::milliseconds(kStopCheckMs),
                                     [&] { return answer->done; })) {
        if (stopped()) {
            return std::nullopt;
        }
    }
    return std::move(answer->addresses);
}

// False when stopped during the pause.
bool pauseUnlessStopped(uint32_t ms, const StopCheck& stopped) {
    // A fixed end keeps the pause from growing with the time that the stop checks and oversleeping
    // take.
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!stopped()) {
        const auto left = end - Clock::now();
        if (left <= Clock::duration::zero()) {
            return true;
        }
        std::this_thread::sleep_for(
            std::min<Clock::duration>(left, std::chrono::milliseconds(kStopCheckMs)));
    }
    return false;
}

std::optional<platform::IpEndpoint> literalAddress(const std::string& host) {
    uint32_t address = 0;
    if (NetAddress::parseDottedQuad(host, address)) {
        return platform::toIpEndpoint({address, 0});
    }
    return platform::parseIpv6(host);
}

}  // namespace

std::vector<platform::IpEndpoint> lookUpHost(const std::string& host, const Resolver& resolver,
                                             const StopCheck& stopped) {
    if (auto literal = literalAddress(host)) {
        return {*literal};
    }
    for (int tries = 0; tries < NetAddress::kResolveTries; ++tries) {
        auto found = askOnce(host, resolver, stopped);
        // No value means stopped, while an empty list means that this try found nothing and
        // another may follow.
        if (!found) {
            return {};
        }
        if (!found->empty()) {
            return std::move(*found);
        }
        // Also runs after the last try, so a name that is never found costs 10 pauses of 300 ms, 3
        // seconds, on top of the resolver's own time.
        if (!pauseUnlessStopped(NetAddress::kResolveRetryMs, stopped)) {
            return {};
        }
    }
    log(NETWORK, ERR, "gethostbyname error: %s", host.c_str());
    return {};
}
